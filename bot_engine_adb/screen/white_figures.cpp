#include "bot_engine_adb/screen/white_figures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/components.h"

namespace ravelin {

namespace {

// Near-white: any hue, saturation 0-60, value 180-255.
const cv::Scalar WHITE_LOW(0, 0, 180);
const cv::Scalar WHITE_HIGH(180, 60, 255);
// A hairline stroke blurred into its dark outline stays grey, never white; grey that joins
// white ink is kept, grey alone (a pale stone, a dusky sky) is not.
const cv::Scalar GREY_LOW(0, 0, 125);
const cv::Scalar GREY_HIGH(180, 90, 255);
// Darker than any ground a figure stands on in daylight: its outline.
constexpr double DARK_VALUE = 90;
// The ring looked at for an outline, in mask pixels (about two at the screen's own size), and
// the share of it that must be dark: a digit's is 0.5 and more, a pale block's on grass none.
constexpr int OUTLINE_RING = 6;
constexpr double OUTLINED_SHARE = 0.2;
// Grey that joins no white is a digit only where this share of its ring at least is dark, and
// as tall as the figure's digits are, nearly (a sliver of a separator is not).
constexpr double GREY_OUTLINED_SHARE = 0.5;
constexpr double GREY_ALONE_HEIGHT = 0.9;
// Shapes lower than this share of the mask's height are not looked at: specks the cleaning drops,
// separators.
constexpr double OUTLINED_HEIGHT = 0.25;
// Brightness curvature (second derivative, 3x3 Sobel on the smoothed value channel) above which
// a grey pixel lies in a valley.
constexpr float VALLEY_CURVATURE = 12.0F;
constexpr double VALLEY_SMOOTHING = 1.5;

// The share of a thin ring around component `k` of `labels` (its box `box`), outside `mask`,
// that is `dark`; 1 when there is no such ring.
double dark_ring_share(const cv::Mat& labels, int k, const cv::Rect& box, const cv::Mat& mask,
                       const cv::Mat& dark) {
  const cv::Mat ring_shape =
      cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * OUTLINE_RING + 1, 2 * OUTLINE_RING + 1});
  const cv::Rect around = cv::Rect(box.x - OUTLINE_RING, box.y - OUTLINE_RING,
                                   box.width + 2 * OUTLINE_RING, box.height + 2 * OUTLINE_RING) &
                          cv::Rect(0, 0, mask.cols, mask.rows);
  cv::Mat ring;
  cv::dilate(labels(around) == k, ring, ring_shape);
  ring &= ~mask(around);
  const int ring_pixels = cv::countNonZero(ring);
  if (ring_pixels == 0) return 1.0;
  return static_cast<double>(cv::countNonZero(ring & dark(around))) / ring_pixels;
}

}  // namespace

cv::Mat white_mask(const cv::Mat& crop) { return white_masks(crop).white; }

WhiteMasks white_masks(const cv::Mat& crop) {
  cv::Mat scaled;
  cv::resize(crop, scaled, cv::Size(), FIGURE_SCALE, FIGURE_SCALE, cv::INTER_CUBIC);
  cv::Mat hsv;
  cv::cvtColor(scaled, hsv, cv::COLOR_BGR2HSV);
  cv::Mat white;
  cv::inRange(hsv, WHITE_LOW, WHITE_HIGH, white);
  cv::Mat grey;
  cv::inRange(hsv, GREY_LOW, GREY_HIGH, grey);
  // Grey in a valley of brightness (darker than both sides: the gap between two neighbours,
  // blurred over) is no stroke; grey on a ridge (a hairline) or beside white is.
  cv::Mat value;
  cv::extractChannel(hsv, value, 2);
  cv::Mat smooth;
  cv::GaussianBlur(value, smooth, {0, 0}, VALLEY_SMOOTHING);
  smooth.convertTo(smooth, CV_32F);
  cv::Mat dxx;
  cv::Mat dyy;
  cv::Mat dxy;
  cv::Sobel(smooth, dxx, CV_32F, 2, 0, 3);
  cv::Sobel(smooth, dyy, CV_32F, 0, 2, 3);
  cv::Sobel(smooth, dxy, CV_32F, 1, 1, 3);
  for (int y = 0; y < grey.rows; ++y) {
    uchar* g = grey.ptr<uchar>(y);
    const uchar* w = white.ptr<uchar>(y);
    const float* xx = dxx.ptr<float>(y);
    const float* yy = dyy.ptr<float>(y);
    const float* xy = dxy.ptr<float>(y);
    for (int x = 0; x < grey.cols; ++x) {
      if (g[x] == 0 || w[x] != 0) continue;
      const float half_trace = 0.5F * (xx[x] + yy[x]);
      const float half_gap = 0.5F * (xx[x] - yy[x]);
      const float largest = half_trace + std::sqrt(half_gap * half_gap + xy[x] * xy[x]);
      if (largest > VALLEY_CURVATURE) g[x] = 0;
    }
  }
  cv::Mat labels;
  cv::Mat stats;
  const int count = labelled_components(grey, labels, stats, 8);
  std::vector<uchar> joins_white(static_cast<std::size_t>(count), 0);
  for (int y = 0; y < white.rows; ++y) {
    const uchar* w = white.ptr<uchar>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = 0; x < white.cols; ++x) {
      if (w[x] != 0) joins_white[static_cast<std::size_t>(l[x])] = 1;
    }
  }
  joins_white[0] = 0;
  // Grey alone inside the figures' dark outline is a digit that the blur left no white in (a thin
  // face at the small display size), where a pale stone or a dusky sky has none.
  cv::Mat dark;
  cv::inRange(value, 0, DARK_VALUE, dark);
  int tallest = 0;  // of the grey that joins white: the figure's height
  for (int k = 1; k < count; ++k) {
    if (joins_white[static_cast<std::size_t>(k)]) {
      tallest = std::max(tallest, stats.at<int>(k, cv::CC_STAT_HEIGHT));
    }
  }
  const double lowest = std::max(OUTLINED_HEIGHT * grey.rows, GREY_ALONE_HEIGHT * tallest);
  for (int k = 1; k < count; ++k) {
    const cv::Rect box = component_box(stats, k);
    if (!joins_white[static_cast<std::size_t>(k)] && box.height >= lowest &&
        dark_ring_share(labels, k, box, grey, dark) >= GREY_OUTLINED_SHARE) {
      joins_white[static_cast<std::size_t>(k)] = 1;
    }
  }
  cv::Mat kept(grey.size(), CV_8UC1);
  for (int y = 0; y < grey.rows; ++y) {
    uchar* k = kept.ptr<uchar>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = 0; x < grey.cols; ++x) {
      k[x] = joins_white[static_cast<std::size_t>(l[x])] ? 255 : 0;
    }
  }
  return {white, kept, dark};
}

cv::Mat outlined_only(const cv::Mat& mask, const cv::Mat& dark) {
  cv::Mat labels;
  cv::Mat stats;
  const int count = labelled_components(mask, labels, stats, 8);
  cv::Mat kept = mask.clone();
  for (int k = 1; k < count; ++k) {
    const cv::Rect box = component_box(stats, k);
    if (box.height < OUTLINED_HEIGHT * mask.rows) continue;
    if (dark_ring_share(labels, k, box, mask, dark) < OUTLINED_SHARE) {
      kept(box).setTo(0, labels(box) == k);
    }
  }
  return kept;
}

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

}  // namespace ravelin
