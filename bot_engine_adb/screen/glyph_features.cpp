#include "bot_engine_adb/screen/glyph_features.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace ravelin {
namespace {

// Glyphs narrower than this share of their height are centred on a canvas this wide, so that a
// 1 stays a thin stroke instead of being stretched into a block.
constexpr double CANVAS_WIDTH = 0.9;
constexpr double MAX_ASPECT = 1.5;

unsigned char share_of_255(double share) {
  return static_cast<unsigned char>(std::lround(255.0 * std::clamp(share, 0.0, 1.0)));
}

}  // namespace

GlyphFeatures glyph_features(const GlyphShape& glyph) {
  const cv::Mat& pixels = glyph.pixels;
  const int canvas_width =
      std::max(pixels.cols, static_cast<int>(CANVAS_WIDTH * static_cast<double>(pixels.rows)));
  cv::Mat canvas = cv::Mat::zeros(pixels.rows, canvas_width, CV_8UC1);
  pixels.copyTo(canvas(cv::Rect((canvas_width - pixels.cols) / 2, 0, pixels.cols, pixels.rows)));
  cv::Mat grid;
  cv::resize(canvas, grid, cv::Size(GLYPH_GRID_WIDTH, GLYPH_GRID_HEIGHT), 0, 0, cv::INTER_AREA);
  GlyphFeatures features{};
  std::size_t next = 0;
  for (int y = 0; y < grid.rows; ++y) {
    for (int x = 0; x < grid.cols; ++x) features[next++] = grid.at<uchar>(y, x);
  }
  const double aspect = static_cast<double>(pixels.cols) / std::max(1, pixels.rows);
  features[next++] = share_of_255(aspect / MAX_ASPECT);
  features[next++] = share_of_255(std::min(glyph.holes, 2) / 2.0);
  features[next++] = share_of_255(glyph.hole_centre);
  features[next++] = share_of_255(glyph.hole_height);
  return features;
}

}  // namespace ravelin
