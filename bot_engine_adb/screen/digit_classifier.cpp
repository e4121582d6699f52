#include "bot_engine_adb/screen/digit_classifier.h"

#include <limits>

#include "bot_engine_adb/screen/digit_model.h"
#include "bot_engine_adb/screen/glyph_features.h"

namespace ravelin {

char classify_digit(const GlyphShape& glyph) {
  const GlyphFeatures features = glyph_features(glyph);
  long best = std::numeric_limits<long>::max();
  char digit = '0';
  for (std::size_t e = 0; e < DIGIT_EXAMPLE_COUNT; ++e) {
    const unsigned char* example = DIGIT_EXAMPLE_FEATURES + e * GLYPH_FEATURE_COUNT;
    long distance = 0;
    for (std::size_t k = 0; k < features.size() && distance < best; ++k) {
      const long step = static_cast<long>(features[k]) - static_cast<long>(example[k]);
      distance += step * step;
    }
    if (distance < best) {
      best = distance;
      digit = DIGIT_EXAMPLE_DIGITS[e];
    }
  }
  return digit;
}

}  // namespace ravelin
