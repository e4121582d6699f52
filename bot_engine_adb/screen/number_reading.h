#pragma once
// Reading white figures (loot values, unit counts) by colour mask and digit OCR.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/glyph_shapes.h"
#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/ratio_box.h"
#include "bot_engine_adb/screen/white_figures.h"

namespace ravelin {

// Loot boxes fit their figure closely: anything lower than a third of the box is a noise dot
// or a separator, never a digit. (Unit-count bands are much taller than their digits.)
inline constexpr double LOOT_MIN_HEIGHT_SHARE = 1.0 / 3.0;

// The crop scaled 3x (bicubic), its near-white pixels (any hue, saturation 0-60, value 180-255)
// cleaned of noise dots: the figures white on black.
cv::Mat figure_mask(const cv::Mat& crop, double min_height_share = 0);

// The image the digit OCR reads: the BGR crop scaled 3x (bicubic), its near-white pixels
// (any hue, saturation 0-60, value 180-255) cleaned of noise dots, black on white, with a white
// border of 20 pixels.
cv::Mat prepare_number_image(const cv::Mat& crop, double min_height_share = 0);

// The whole number that the crop shows; 0 when nothing is readable.
std::int64_t ocr_number(const cv::Mat& crop, OcrReader& ocr, double min_height_share = 0);

// The figure that `glyphs` (left to right) show, read digit by digit: a glyph's digit stands
// where the digit classifier and one of the OCR's readings name it alike and its holes allow
// it. The readings: `first` (the OCR's digits for the whole figure, laid against the glyphs
// when one digit long or short), then the glyphs typeset in a row, then each glyph still in
// doubt alone. A glyph wide enough for two joined digits is settled only by a read of it alone,
// and the figure is in doubt when the glyphs in a row read as one digit more, or when glyphs
// cut from touching digits are not as many as `first`'s digits. Nothing when a glyph stays in
// doubt; with no glyphs, `first`'s value.
std::optional<std::int64_t> read_glyph_digits(const std::vector<GlyphShape>& glyphs,
                                              const std::string& first, OcrReader& ocr);

// A loot figure (shapes lower than LOOT_MIN_HEIGHT_SHARE of the crop dropped), read glyph by
// glyph by the digit classifier and by the OCR: each digit must be named alike by the classifier
// and by one of the OCR's readings (the crop; when in doubt the glyphs alone, then thinned).
// Where the two masks cut the figure into glyphs differently, the grey is read alone (a digit
// the white broke in two halves) or both are read and must agree. A figure with a digit left
// in doubt is unreadable (0) rather than a wrong number.
std::int64_t read_checked_number(const cv::Mat& crop, OcrReader& ocr);

// The loot value in `box`, read by read_checked_number; a value below 100 is read again with the
// box widened 0.03 to the right (at most to the frame's edge). A greater second value replaces
// the first only where it continues the first's digits (a figure cut off at the box's right
// side); otherwise the two disagree and the value is 0.
std::int64_t read_loot_value(const cv::Mat& frame, const RatioBox& box, OcrReader& ocr);

struct Loot {
  std::int64_t gold = 0;
  std::int64_t elixir = 0;
  std::int64_t dark = 0;
  friend bool operator==(const Loot&, const Loot&) = default;
};

// Loot boxes by key: "gold", "elixir", "dark".
using LootRegions = std::map<std::string, RatioBox>;
const LootRegions& default_loot_regions();

// Gold, then elixir, then dark elixir.
Loot read_resources(const cv::Mat& frame, const LootRegions& regions, OcrReader& ocr);

}  // namespace ravelin
