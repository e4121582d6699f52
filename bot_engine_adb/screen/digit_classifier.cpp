#include "bot_engine_adb/screen/digit_classifier.h"

#include <cstddef>
#include <limits>

#include "bot_engine_adb/screen/digit_model.h"
#include "bot_engine_adb/screen/glyph_features.h"

namespace ravelin {

namespace {

// The whole distance, without stopping early once past the best: the compiler turns this loop
// into vector code, which runs several times faster than a loop that tests after each feature.
int squared_distance(const unsigned char* a, const unsigned char* b) {
  int sum = 0;  // 84 features of at most 255 squared: far inside an int
  for (std::size_t k = 0; k < GLYPH_FEATURE_COUNT; ++k) {
    const int step = int{a[k]} - int{b[k]};
    sum += step * step;
  }
  return sum;
}

}  // namespace

char classify_digit(const GlyphShape& glyph) {
  const GlyphFeatures features = glyph_features(glyph);
  int best = std::numeric_limits<int>::max();
  char digit = '0';
  for (std::size_t e = 0; e < DIGIT_EXAMPLE_COUNT; ++e) {
    const int d =
        squared_distance(features.data(), DIGIT_EXAMPLE_FEATURES + e * GLYPH_FEATURE_COUNT);
    // The first of equally near examples stays.
    if (d < best) {
      best = d;
      digit = DIGIT_EXAMPLE_DIGITS[e];
    }
  }
  return digit;
}

}  // namespace ravelin
