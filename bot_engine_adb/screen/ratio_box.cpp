/*
 * Turns a box of frame fractions into whole pixels clamped to the frame, then cuts it out; a box
 * without area gives an empty result.
 */
#include "bot_engine_adb/screen/ratio_box.h"

#include <algorithm>

namespace ravelin {

int fraction_to_pixels(double fraction, int size) {
  // The cast drops the fraction: 0.999 of 100 gives 99.
  return static_cast<int>(fraction * static_cast<double>(size));
}

cv::Rect ratio_rect(const RatioBox& box, cv::Size frame) {
  const int x0 = std::clamp(fraction_to_pixels(box.x0, frame.width), 0, frame.width);
  const int x1 = std::clamp(fraction_to_pixels(box.x1, frame.width), 0, frame.width);
  const int y0 = std::clamp(fraction_to_pixels(box.y0, frame.height), 0, frame.height);
  const int y1 = std::clamp(fraction_to_pixels(box.y1, frame.height), 0, frame.height);
  // Reversed boxes end here, as do ones thinner than a pixel: 0.501 to 0.509 of 100 is 50 to 50.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

cv::Mat crop_ratio(const cv::Mat& image, const RatioBox& box) {
  const cv::Rect rect = ratio_rect(box, image.size());
  if (rect.empty()) return {};
  // Shares the image's pixels, so writing to the crop changes the image.
  return image(rect);
}

}  // namespace ravelin
