#pragma once
// Colour masks over 8-bit BGR images, in OpenCV's 8-bit HSV (hue 0-180).
#include <opencv2/core.hpp>

namespace ravelin {

// 255 where a pixel is red: hue 0-10 or 170-180 (red wraps around the hue circle), saturation
// and value both from `min_strength` to 255; 0 elsewhere.
cv::Mat red_mask(const cv::Mat& bgr, int min_strength);

}  // namespace ravelin
