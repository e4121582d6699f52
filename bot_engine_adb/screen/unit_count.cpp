#include "bot_engine_adb/screen/unit_count.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/components.h"
#include "bot_engine_adb/screen/digit_classifier.h"
#include "bot_engine_adb/screen/glyph_shapes.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/text.h"
#include "bot_engine_adb/screen/white_figures.h"

namespace ravelin {
namespace {

constexpr std::int64_t SECOND_READ_BELOW = 2;
// The count's digits are the tallest shapes of the band; the "x" before them is lower.
constexpr double COUNT_DIGIT_HEIGHT = 0.85;
// A shape outside the digits this tall against them is a part of the "x" or of a digit that
// broke apart.
constexpr double PART_HEIGHT = 0.45;
// The "x" is a lower-case letter: its top lies this share of the digits' height below theirs.
constexpr double X_TOP_BELOW = 0.15;

int part_of(int length, double share) {
  return static_cast<int>(static_cast<double>(length) * share);
}

struct CountShapes {
  std::vector<GlyphShape> digits;  // the tallest glyphs, left to right
  bool x_seen = false;             // a shape of the "x" lies before them
  bool digit_left_out = false;     // a shape of digit parts lies outside them
};

// The digit glyphs of `mask` and what else of note it holds: the "x" before them, low and to
// the left, or parts of a digit that fell apart, which no reading of the glyphs makes up for.
CountShapes count_shapes(const cv::Mat& mask) {
  const cv::Mat cleaned = clean_mask(mask);
  CountShapes shapes;
  shapes.digits = digit_glyphs(cleaned);
  if (shapes.digits.empty()) return shapes;
  int tallest = 0;
  for (const GlyphShape& glyph : shapes.digits) tallest = std::max(tallest, glyph.box.height);
  std::erase_if(shapes.digits, [&](const GlyphShape& glyph) {
    return glyph.box.height < COUNT_DIGIT_HEIGHT * tallest;
  });
  std::vector<int> tops;
  for (const GlyphShape& glyph : shapes.digits) tops.push_back(glyph.box.y);
  const int top = median_of(std::move(tops));
  cv::Mat labels;
  cv::Mat stats;
  const int count = labelled_components(cleaned, labels, stats, 8);
  std::vector<cv::Rect> before;  // low shapes before the digits
  for (int k = 1; k < count; ++k) {
    const cv::Rect box = component_box(stats, k);
    if (box.height < PART_HEIGHT * tallest) continue;
    const bool in_digit =
        std::any_of(shapes.digits.begin(), shapes.digits.end(),
                    [&](const GlyphShape& glyph) { return (glyph.box & box).area() > 0; });
    if (in_digit) continue;
    const bool low_before =
        box.x + box.width <= shapes.digits.front().box.x && box.y >= top + X_TOP_BELOW * tallest;
    if (low_before) {
      before.push_back(box);
    } else {
      shapes.digit_left_out = true;
    }
  }
  // The "x" is the first of these, with what crosses its columns (its other stroke); another
  // low shape before the digits is what is left of one (a 5's bowl without its bar).
  std::sort(before.begin(), before.end(),
            [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
  int x_right = -1;
  for (const cv::Rect& box : before) {
    if (x_right >= 0 && box.x > x_right) {
      shapes.digit_left_out = true;
      break;
    }
    x_right = std::max(x_right, box.x + box.width);
    shapes.x_seen = true;
  }
  return shapes;
}

// The OCR's `digits` for the count's glyphs: without a first digit where the "x" before them
// was taken for one.
std::string digits_of_glyphs(const std::string& digits, const CountShapes& shapes) {
  if (shapes.x_seen && digits.size() == shapes.digits.size() + 1) return digits.substr(1);
  return digits;
}

// Whether every glyph is named as `digits` has it by the classifier, its holes allowing it.
bool named_alike(const std::string& digits, const std::vector<GlyphShape>& glyphs) {
  if (digits.size() != glyphs.size()) return false;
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
  // The glyphs hold the OCR's count where each is named alike by the classifier; else they are
  // read one by one as a loot figure's are. A band with a digit broken apart is in doubt.
  const std::string digits = count > 0 ? std::to_string(count) : std::string();
  const WhiteMasks masks = white_masks(crop);
  const CountShapes shapes[] = {count_shapes(masks.white), count_shapes(masks.with_grey)};
  for (const CountShapes& shape : shapes) {
    // No glyph to hold the count against; the OCR finds no digits in such a band either.
    if (shape.digits.empty()) return count;
    const std::string named = digits_of_glyphs(digits, shape);
    if (!shape.digit_left_out && named_alike(named, shape.digits)) return digits_value(named);
  }
  for (const CountShapes& shape : shapes) {
    if (shape.digit_left_out) continue;
    const std::optional<std::int64_t> read =
        read_glyph_digits(shape.digits, digits_of_glyphs(digits, shape), ocr);
    if (read) return *read;
  }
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
