#include "bot_engine_adb/screen/number_reading.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/text.h"

namespace ravelin {
namespace {

constexpr double SCALE = 3.0;
constexpr int BORDER = 20;
constexpr double NOISE_DOT_AREA = 40;
constexpr double LOOT_WIDENING = 0.03;
constexpr std::int64_t WIDEN_BELOW = 100;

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

cv::Mat prepare_number_image(const cv::Mat& crop, double min_height_share) {
  cv::Mat scaled;
  cv::resize(crop, scaled, cv::Size(), SCALE, SCALE, cv::INTER_CUBIC);
  cv::Mat hsv;
  cv::cvtColor(scaled, hsv, cv::COLOR_BGR2HSV);
  cv::Mat white;
  cv::inRange(hsv, cv::Scalar(0, 0, 180), cv::Scalar(180, 60, 255), white);
  cv::Mat figures;
  cv::bitwise_not(clean_mask(white, NOISE_DOT_AREA, min_height_share), figures);
  cv::Mat bordered;
  cv::copyMakeBorder(figures, bordered, BORDER, BORDER, BORDER, BORDER, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  return bordered;
}

std::int64_t ocr_number(const cv::Mat& crop, OcrReader& ocr, double min_height_share) {
  return digits_value(ocr.digits(prepare_number_image(crop, min_height_share)));
}

std::int64_t read_loot_value(const cv::Mat& frame, const RatioBox& box, OcrReader& ocr) {
  std::int64_t value = ocr_number(crop_ratio(frame, box), ocr, LOOT_MIN_HEIGHT_SHARE);
  if (value < WIDEN_BELOW) {
    RatioBox wider = box;
    wider.x1 = std::min(box.x1 + LOOT_WIDENING, 1.0);
    value = std::max(value, ocr_number(crop_ratio(frame, wider), ocr, LOOT_MIN_HEIGHT_SHARE));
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
