/*
 * Turns a region of the frame into black text on white, has the OCR read it, upper-cases the
 * answer and searches it for known pieces of the warnings.
 */
#include "bot_engine_adb/screen/warning_reading.h"

#include <array>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/colour_mask.h"
#include "bot_engine_adb/screen/text.h"

namespace ravelin {
namespace {

constexpr double SCALE = 3.0;
constexpr int BORDER = 15;
constexpr int RED_STRENGTH = 120;
constexpr std::array<std::string_view, 5> FRAGMENTS = {"IRIM", "FARK", "KIRMIZI", "ALANA", "BIRAK"};

}  // namespace

cv::Mat prepare_warning_image(const cv::Mat& crop) {
  cv::Mat scaled;
  // Needs a crop with pixels in it, as cv::resize throws on an empty one. Scaling comes before
  // masking, so the colour test runs on the interpolated pixels.
  cv::resize(crop, scaled, cv::Size(), SCALE, SCALE, cv::INTER_CUBIC);
  cv::Mat text;
  cv::bitwise_not(red_mask(scaled, RED_STRENGTH), text);
  cv::Mat bordered;
  cv::copyMakeBorder(text, bordered, BORDER, BORDER, BORDER, BORDER, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  return bordered;
}

bool has_warning_fragment(std::string_view upper_text) {
  for (std::string_view fragment : FRAGMENTS) {
    // A piece is enough, so a damaged word can still match: "8IRIM" holds "IRIM".
    if (upper_text.find(fragment) != std::string_view::npos) return true;
  }
  return false;
}

bool warning_shown(const cv::Mat& frame, const RatioBox& box, OcrReader& ocr) {
  const std::string text = ocr.text(prepare_warning_image(crop_ratio(frame, box)));
  // The fragments are spelt with a plain I, which upper-casing yields for both "i" and "ı".
  return has_warning_fragment(to_upper_unicode(text));
}

}  // namespace ravelin
