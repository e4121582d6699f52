#pragma once
// What the digit classifier sees of a glyph: its ink on a small grid that keeps narrow digits
// narrow, its width against its height, and its holes.
#include <array>

#include "bot_engine_adb/screen/glyph_shapes.h"

namespace ravelin {

inline constexpr int GLYPH_GRID_WIDTH = 8;
inline constexpr int GLYPH_GRID_HEIGHT = 10;
inline constexpr int GLYPH_FEATURE_COUNT = GLYPH_GRID_WIDTH * GLYPH_GRID_HEIGHT + 4;

using GlyphFeatures = std::array<unsigned char, GLYPH_FEATURE_COUNT>;

// Each value 0 to 255.
GlyphFeatures glyph_features(const GlyphShape& glyph);

}  // namespace ravelin
