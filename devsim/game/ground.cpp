/*
 * Paints a battlefield picture in layers: coarse noise picks dirt or grass, fine noise shades it,
 * then stones and tufts go on top. One generator feeds all of it in a fixed order, so the same
 * size and seed repeat the picture, and adding or moving a draw changes what follows.
 */
#include "devsim/game/ground.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "devsim/game/seeded.h"

namespace devsim::game {

namespace {

// Smooth noise: random values on a coarse grid, scaled up.
cv::Mat noise(cv::Size size, int cell, SeededRandom& r) {
  // The extra cells and the minimum of 2 leave something to interpolate even in a tiny picture. At
  // 1600x900 with cell 100 the grid is 18 by 11.
  cv::Mat coarse(std::max(2, size.height / cell + 2), std::max(2, size.width / cell + 2), CV_32F);
  for (int y = 0; y < coarse.rows; ++y) {
    for (int x = 0; x < coarse.cols; ++x) {
      coarse.at<float>(y, x) = static_cast<float>(r.fraction() * 2.0 - 1.0);
    }
  }
  cv::Mat out;
  cv::resize(coarse, out, size, 0, 0, cv::INTER_CUBIC);
  return out;
}

}  // namespace

cv::Mat make_ground(cv::Size size, std::uint64_t seed) {
  SeededRandom r(mix_seed(seed, 0x6A0D));
  static const cv::Vec3f GRASS[] = {{40, 150, 90}, {30, 130, 110}, {50, 160, 120}, {35, 120, 70}};
  static const cv::Vec3f DIRT[] = {{60, 110, 150}, {50, 100, 140}, {70, 120, 140}};
  // The limits are table indexes and must follow the table's length.
  cv::Vec3f grass = GRASS[r.between(0, 3)];
  cv::Vec3f dirt = DIRT[r.between(0, 2)];
  cv::Mat coarse = noise(size, static_cast<int>(r.between(60, 140)), r);
  cv::Mat fine = noise(size, static_cast<int>(r.between(4, 9)), r);
  cv::Mat img(size, CV_8UC3);
  double dirt_share = 0.2 + r.fraction() * 0.3;
  for (int y = 0; y < size.height; ++y) {
    auto* row = img.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      float c = coarse.at<float>(y, x), f = fine.at<float>(y, x);
      // Turns a share into a cut on noise from about -1 to 1: a share of 0.3 cuts at 0.4, so only
      // the highest values become dirt.
      bool is_dirt = c > 1.0 - 2.0 * dirt_share;
      cv::Vec3f base = is_dirt ? dirt : grass;
      // Shade runs from about 0.72 to 1.28, so the brightest table value, 160, ends near 205, well
      // short of white.
      float shade = 1.0f + 0.18f * f + 0.1f * c;
      for (int ch = 0; ch < 3; ++ch) {
        row[x][ch] = cv::saturate_cast<uchar>(base[ch] * shade);
      }
    }
  }
  // Stones and tufts.
  int stones = static_cast<int>(size.area() / 2500);
  for (int i = 0; i < stones; ++i) {
    cv::Point p(static_cast<int>(r.between(0, size.width - 1)),
                static_cast<int>(r.between(0, size.height - 1)));
    int radius = static_cast<int>(r.between(1, 4));
    auto g = static_cast<double>(r.between(90, 160));
    cv::circle(img, p, radius, cv::Scalar(g, g + 5, g + 10), cv::FILLED, cv::LINE_AA);
  }
  int tufts = static_cast<int>(size.area() / 1500);
  for (int i = 0; i < tufts; ++i) {
    cv::Point p(static_cast<int>(r.between(0, size.width - 1)),
                static_cast<int>(r.between(0, size.height - 1)));
    // The tip is 3 to 7 pixels above the root; OpenCV clips it at the picture's edge.
    cv::Point q =
        p + cv::Point(static_cast<int>(r.between(-3, 3)), -static_cast<int>(r.between(3, 7)));
    cv::line(img, p, q, cv::Scalar(grass[0] * 0.6, grass[1] * 1.35, grass[2] * 0.9), 1,
             cv::LINE_AA);
  }
  return img;
}

}  // namespace devsim::game
