#include "bot_engine_adb/screen/unit_count.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bot_engine_adb/screen/digit_classifier.h"
#include "bot_engine_adb/screen/glyph_shapes.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/white_figures.h"

namespace ravelin {
namespace {

constexpr std::int64_t SECOND_READ_BELOW = 2;
// The count's digits are the tallest shapes of the band; the "x" before them is lower.
constexpr double COUNT_DIGIT_HEIGHT = 0.85;

int part_of(int length, double share) {
  return static_cast<int>(static_cast<double>(length) * share);
}

// Whether the glyphs of `mask`, the "x" and anything lower left out, are one per digit of
// `digits` and each named alike by the classifier, its holes allowing it; or there are none.
bool glyphs_confirm(const std::string& digits, const cv::Mat& mask) {
  std::vector<GlyphShape> glyphs = digit_glyphs(clean_mask(mask));
  // No glyph to hold the reading against; the OCR finds no digits in such a band either.
  if (glyphs.empty()) return true;
  int tallest = 0;
  for (const GlyphShape& glyph : glyphs) tallest = std::max(tallest, glyph.box.height);
  std::erase_if(glyphs, [&](const GlyphShape& glyph) {
    return glyph.box.height < COUNT_DIGIT_HEIGHT * tallest;
  });
  if (glyphs.size() != digits.size()) return false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (classify_digit(glyphs[i]) != digits[i] || !digit_fits(digits[i], glyphs[i])) return false;
  }
  return true;
}

}  // namespace

cv::Rect count_band_rect(cv::Size frame, cv::Point centre, cv::Size card, const CountBand& band) {
  const int lower_edge = centre.y + card.height / 2;
  const int x0 = std::max(0, centre.x - part_of(card.width, band.margin));
  const int x1 = std::min(frame.width, centre.x + part_of(card.width, band.margin));
  const int y0 = std::max(0, lower_edge - part_of(card.height, band.rise));
  const int y1 = std::min(frame.height, lower_edge + part_of(card.height, band.fall));
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::int64_t read_count_band(const cv::Mat& frame, cv::Point centre, cv::Size card,
                             const CountBand& band, OcrReader& ocr) {
  const cv::Rect rect = count_band_rect(frame.size(), centre, card, band);
  if (rect.empty()) return 0;
  const cv::Mat crop = frame(rect);
  const std::int64_t count = ocr_number(crop, ocr);
  if (count == 0) return 0;
  // The OCR's count stands only where the glyphs bear it out, in the white mask or in the one
  // that keeps hairlines; a count in doubt is 0, which the deployment takes as unknown.
  const std::string digits = std::to_string(count);
  const WhiteMasks masks = white_masks(crop);
  if (glyphs_confirm(digits, masks.white) || glyphs_confirm(digits, masks.with_grey)) return count;
  return 0;
}

std::int64_t read_unit_count(const cv::Mat& frame, cv::Point centre, cv::Size card,
                             OcrReader& ocr) {
  std::int64_t count = read_count_band(frame, centre, card, FIRST_COUNT_BAND, ocr);
  if (count < SECOND_READ_BELOW) {
    count = std::max(count, read_count_band(frame, centre, card, SECOND_COUNT_BAND, ocr));
  }
  return count;
}

}  // namespace ravelin
