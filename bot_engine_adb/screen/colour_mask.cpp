/*
 * Tests both ends of the hue circle separately and joins the two masks into one.
 */
#include "bot_engine_adb/screen/colour_mask.h"

#include <opencv2/imgproc.hpp>

namespace ravelin {

cv::Mat red_mask(const cv::Mat& bgr, int min_strength) {
  cv::Mat hsv;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
  cv::Mat low;
  cv::Mat high;
  cv::inRange(hsv, cv::Scalar(0, min_strength, min_strength), cv::Scalar(10, 255, 255), low);
  // With min_strength 100, hue 175, saturation 120 and value 90 stays out: its value is too low.
  cv::inRange(hsv, cv::Scalar(170, min_strength, min_strength), cv::Scalar(180, 255, 255), high);
  cv::Mat mask;
  cv::bitwise_or(low, high, mask);
  return mask;
}

}  // namespace ravelin
