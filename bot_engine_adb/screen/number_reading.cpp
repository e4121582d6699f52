#include "bot_engine_adb/screen/number_reading.h"

#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/digit_classifier.h"
#include "bot_engine_adb/screen/glyph_shapes.h"
#include "bot_engine_adb/screen/text.h"

namespace ravelin {
namespace {

constexpr double SCALE = 3.0;
constexpr int BORDER = 20;
constexpr double NOISE_DOT_AREA = 40;
constexpr double LOOT_WIDENING = 0.03;
constexpr std::int64_t WIDEN_BELOW = 100;
// Glyphs still in doubt after the readings of the whole figure are read one by one, so many at
// most: beyond that the figure is unreadable anyway, and each read costs.
constexpr std::size_t MAX_LONE_READS = 3;
constexpr char UNSETTLED = '?';
// A glyph alone is read at the mask's size, then at half of it, nearer the size of print
// that the OCR knows best.
constexpr double LONE_READ_SCALES[] = {1.0, 0.5};

// Digits drawn around a closed counter in every bold face.
bool has_counter(char digit) {
  return digit == '0' || digit == '6' || digit == '8' || digit == '9';
}

std::string only_digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

}  // namespace

cv::Mat clean_mask(const cv::Mat& mask, double min_area, double min_height_share) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  const double min_height = min_height_share * static_cast<double>(mask.rows);
  cv::Mat kept = cv::Mat::zeros(mask.size(), CV_8UC1);
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (cv::contourArea(contours[i]) > min_area &&
        static_cast<double>(cv::boundingRect(contours[i]).height) >= min_height) {
      cv::drawContours(kept, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
    }
  }
  // The filled outlines also cover the holes inside the digits; only the mask's own pixels
  // may survive, or Tesseract reads a filled 8 as 3 and 0 as 6.
  cv::Mat cleaned;
  cv::bitwise_and(kept, mask, cleaned);
  return cleaned;
}

namespace {

cv::Mat white_mask(const cv::Mat& crop) {
  cv::Mat scaled;
  cv::resize(crop, scaled, cv::Size(), SCALE, SCALE, cv::INTER_CUBIC);
  cv::Mat hsv;
  cv::cvtColor(scaled, hsv, cv::COLOR_BGR2HSV);
  cv::Mat white;
  cv::inRange(hsv, cv::Scalar(0, 0, 180), cv::Scalar(180, 60, 255), white);
  return white;
}

}  // namespace

cv::Mat figure_mask(const cv::Mat& crop, double min_height_share) {
  return clean_mask(white_mask(crop), NOISE_DOT_AREA, min_height_share);
}

cv::Mat page_of(const cv::Mat& mask) {
  cv::Mat figures;
  cv::bitwise_not(mask, figures);
  cv::Mat bordered;
  cv::copyMakeBorder(figures, bordered, BORDER, BORDER, BORDER, BORDER, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  return bordered;
}

cv::Mat prepare_number_image(const cv::Mat& crop, double min_height_share) {
  return page_of(figure_mask(crop, min_height_share));
}

std::int64_t ocr_number(const cv::Mat& crop, OcrReader& ocr, double min_height_share) {
  return digits_value(ocr.digits(prepare_number_image(crop, min_height_share)));
}

std::int64_t read_checked_number(const cv::Mat& crop, OcrReader& ocr) {
  const cv::Mat white = white_mask(crop);
  const std::string first =
      only_digits(ocr.digits(page_of(clean_mask(white, NOISE_DOT_AREA, LOOT_MIN_HEIGHT_SHARE))));
  // The glyphs are cut from the mask before the height rule: a digit whose join broke (a heavy
  // face's 5) comes in pieces each lower than the rule, joined again as one glyph.
  const std::vector<GlyphShape> glyphs =
      digit_glyphs(clean_mask(white, NOISE_DOT_AREA),
                   static_cast<int>(LOOT_MIN_HEIGHT_SHARE * static_cast<double>(white.rows)));
  // No glyph to hold the reading against; the OCR finds no digits on such a page either.
  if (glyphs.empty()) return digits_value(first);

  // A glyph's digit stands when the classifier and one of the OCR's readings name it and the
  // glyph's holes allow it. The readings: the crop, then the glyphs alone in a row, then each
  // glyph still in doubt by itself.
  std::string network;
  for (const GlyphShape& glyph : glyphs) network += classify_digit(glyph);
  std::string standing(glyphs.size(), UNSETTLED);
  std::vector<std::string> seen(glyphs.size());  // the OCR's digits for each glyph so far
  const auto settle = [&](std::size_t i, char digit) {
    seen[i] += digit;
    if (digit == network[i] && digit_fits(digit, glyphs[i])) standing[i] = digit;
  };
  const auto take = [&](const std::string& reading) {
    if (reading.size() == glyphs.size()) {
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (standing[i] == UNSETTLED) settle(i, reading[i]);
      }
    }
    return standing.find(UNSETTLED) == std::string::npos;
  };
  if (take(first)) return digits_value(standing);
  if (take(only_digits(ocr.digits(typeset_glyphs(glyphs))))) return digits_value(standing);
  if (static_cast<std::size_t>(std::count(standing.begin(), standing.end(), UNSETTLED)) >
      MAX_LONE_READS) {
    return 0;
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (standing[i] != UNSETTLED) continue;
    for (double scale : LONE_READ_SCALES) {
      const std::string alone = only_digits(ocr.digits(typeset_glyphs({glyphs[i]}, scale)));
      if (alone.size() == 1) settle(i, alone[0]);
      if (standing[i] != UNSETTLED) break;
    }
    // The OCR keeps seeing a counter that the glyph does not have (a 5 taken for a 9): the
    // shape and the classifier outvote it.
    const bool counters_only =
        !seen[i].empty() && std::all_of(seen[i].begin(), seen[i].end(), has_counter);
    if (standing[i] == UNSETTLED && glyphs[i].holes == 0 && counters_only &&
        !has_counter(network[i])) {
      standing[i] = network[i];
    }
    if (standing[i] == UNSETTLED) return 0;
  }
  return digits_value(standing);
}

std::int64_t read_loot_value(const cv::Mat& frame, const RatioBox& box, OcrReader& ocr) {
  std::int64_t value = read_checked_number(crop_ratio(frame, box), ocr);
  if (value < WIDEN_BELOW) {
    RatioBox wider = box;
    wider.x1 = std::min(box.x1 + LOOT_WIDENING, 1.0);
    value = std::max(value, read_checked_number(crop_ratio(frame, wider), ocr));
  }
  return value;
}

const LootRegions& default_loot_regions() {
  static const LootRegions regions = {
      {"gold", {0.0344, 0.131, 0.195, 0.167}},
      {"elixir", {0.0344, 0.183, 0.195, 0.219}},
      {"dark", {0.0344, 0.233, 0.195, 0.269}},
  };
  return regions;
}

Loot read_resources(const cv::Mat& frame, const LootRegions& regions, OcrReader& ocr) {
  Loot loot;
  loot.gold = read_loot_value(frame, regions.at("gold"), ocr);
  loot.elixir = read_loot_value(frame, regions.at("elixir"), ocr);
  loot.dark = read_loot_value(frame, regions.at("dark"), ocr);
  return loot;
}

}  // namespace ravelin
