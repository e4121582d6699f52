#pragma once
// The digit classifier's examples, written at build time by train_digit_classifier: glyph
// features of rendered digits, GLYPH_FEATURE_COUNT bytes each, and the digit of each.
#include <cstddef>

namespace ravelin {

extern const std::size_t DIGIT_EXAMPLE_COUNT;
extern const unsigned char DIGIT_EXAMPLE_FEATURES[];
extern const char DIGIT_EXAMPLE_DIGITS[];

}  // namespace ravelin
