#pragma once
// Regions of a frame given as fractions of its size.
#include <opencv2/core.hpp>

namespace ravelin {

// (x0, y0, x1, y1) as fractions of a frame's width (x) and height (y).
struct RatioBox {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// fraction * size in double precision, truncated toward zero.
int fraction_to_pixels(double fraction, int size);

// Rows int(y0*h) to int(y1*h) and columns int(x0*w) to int(x1*w), ends excluded, cut to the
// frame; an empty rectangle when nothing of the box lies inside.
cv::Rect ratio_rect(const RatioBox& box, cv::Size frame);

// A view of the part of `image` that the box covers (empty when it covers nothing).
cv::Mat crop_ratio(const cv::Mat& image, const RatioBox& box);

}  // namespace ravelin
