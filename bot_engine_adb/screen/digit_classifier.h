#pragma once
// Names the digit of one glyph by its nearest example among digits rendered at build time in
// many bold faces (training/train_digit_classifier.cpp): a second opinion beside Tesseract's.
#include "bot_engine_adb/screen/glyph_shapes.h"

namespace ravelin {

// '0'-'9'. Thread-safe.
char classify_digit(const GlyphShape& glyph);

}  // namespace ravelin
