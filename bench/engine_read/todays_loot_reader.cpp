/*
 * Reads the three loot values one box at a time: each crop is enlarged, reduced to its near-white
 * pixels and given to the OCR reader as dark figures on white, and a result under 100 is tried
 * again with the box's x1 moved.
 */
#include "bench/engine_read/todays_loot_reader.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/text.h"

namespace ravelin::bench {
namespace {

std::int64_t todays_ocr_number(const cv::Mat& crop, OcrReader& ocr) {
  cv::Mat scaled;
  cv::resize(crop, scaled, cv::Size(), 3.0, 3.0, cv::INTER_CUBIC);
  cv::Mat hsv;
  cv::cvtColor(scaled, hsv, cv::COLOR_BGR2HSV);
  cv::Mat white;
  // Any hue passes; saturation up to 60 and brightness from 180 keep only whitish pixels.
  cv::inRange(hsv, cv::Scalar(0, 0, 180), cv::Scalar(180, 60, 255), white);
  cv::Mat figures;
  cv::bitwise_not(clean_mask(white, 40, LOOT_MIN_HEIGHT_SHARE), figures);
  cv::copyMakeBorder(figures, figures, 20, 20, 20, 20, cv::BORDER_CONSTANT, cv::Scalar(255));
  return digits_value(ocr.digits(figures));
}

std::int64_t todays_loot_value(const cv::Mat& frame, RatioBox box, OcrReader& ocr) {
  std::int64_t value = todays_ocr_number(crop_ratio(frame, box), ocr);
  // The larger read wins: 7 then 345678 gives 345678, while 50 then 0 keeps 50.
  if (value < 100) {
    box.x1 = std::min(box.x1 + 0.03, 1.0);
    value = std::max(value, todays_ocr_number(crop_ratio(frame, box), ocr));
  }
  return value;
}

}  // namespace

Loot todays_read_resources(const cv::Mat& frame, const LootRegions& regions, OcrReader& ocr) {
  return {todays_loot_value(frame, regions.at("gold"), ocr),
          todays_loot_value(frame, regions.at("elixir"), ocr),
          todays_loot_value(frame, regions.at("dark"), ocr)};
}

}  // namespace ravelin::bench
