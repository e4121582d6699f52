/*
 * Builds repeatable test images from seeds and answers the same best-match question in two slower
 * ways. Tests make a frame, cut or paste a template, and compare the search's score and place with
 * one of the references. The first reference runs OpenCV's own matching and takes the maximum of
 * its map; the second sums each window in integers, for pictures where float rounding matters.
 * Both return the first best place in row order, so ties have one right answer. Images are 8-bit
 * with three channels, and the template must fit in the frame.
 */
#pragma once
// Frames, templates and the two references that the template search is checked against.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/template_search/template_search.h"

namespace ravelin::testing {

// `high` is excluded: (0, 3) gives 0, 1 or 2. The same size, seed and range give the same image
// again, which lets tests rebuild a frame instead of keeping it.
inline cv::Mat noise_image(cv::Size size, std::uint64_t seed, int low = 0, int high = 256) {
  cv::Mat image(size, CV_8UC3);
  cv::RNG rng(seed);
  rng.fill(image, cv::RNG::UNIFORM, low, high);
  return image;
}

// Something like a game screen: smooth shaded ground, flat panels, outlined buttons with
// strokes for their labels, and a little sensor noise.
inline cv::Mat screen_like_image(cv::Size size, std::uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat image(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    auto* row = image.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      // The shading stays within a byte: 60 to 139 across, 120 to 179 down, and 90 to 129
      // repeating along the diagonals.
      row[x] = cv::Vec3b(static_cast<uchar>(60 + 80 * x / size.width),
                         static_cast<uchar>(120 + 60 * y / size.height),
                         static_cast<uchar>(90 + (x + y) % 40));
    }
  }
  for (int i = 0; i < 12; ++i) {
    // The corner lies inside the image but the panel may run past its edge, where OpenCV's drawing
    // clips it.
    const cv::Point corner(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const cv::Size extent(rng.uniform(20, size.width / 4 + 21),
                          rng.uniform(10, size.height / 6 + 11));
    const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
    cv::rectangle(image, cv::Rect(corner, extent), colour, cv::FILLED);
    cv::rectangle(image, cv::Rect(corner, extent), cv::Scalar(20, 20, 20), 2);
    cv::putText(image, "OK", corner + cv::Point(4, extent.height - 4), cv::FONT_HERSHEY_SIMPLEX,
                0.5, cv::Scalar(250, 250, 250), 1);
  }
  cv::Mat grain(size, CV_8UC3);
  // Drawn from the same generator after the panels, so changing the number or order of the draws
  // above changes the grain too. It adds 0 to 3, saturating at 255.
  rng.fill(grain, cv::RNG::UNIFORM, 0, 4);
  image += grain;
  return image;
}

// Overwrites the frame's own pixels through a view. A rectangle that leaves the frame makes OpenCV
// throw.
inline void paste(cv::Mat& frame, const cv::Mat& templ, cv::Point where) {
  templ.copyTo(frame(cv::Rect(where, templ.size())));
}

inline TemplateMatch opencv_best_match(const cv::Mat& frame, const cv::Mat& templ) {
  cv::Mat scores;
  cv::matchTemplate(frame, templ, scores, cv::TM_CCOEFF_NORMED);
  double best = 0;
  cv::Point place;
  cv::minMaxLoc(scores, nullptr, &best, nullptr, &place);
  return {best, place};
}

// The TM_CCOEFF_NORMED map summed directly, with matchTemplate's normalisation, its tests for
// flat windows and templates, and minMaxLoc's first place. The sums are exact integers; only
// the mean's share is taken off in long double. Slow: small images.
inline TemplateMatch exact_best_match(const cv::Mat& frame, const cv::Mat& templ) {
  const int width = templ.cols, height = templ.rows;
  const double inverse_area = 1. / (static_cast<double>(height) * width);
  cv::Scalar mean, deviation;
  cv::meanStdDev(templ, mean, deviation);
  const double variance =
      deviation[0] * deviation[0] + deviation[1] * deviation[1] + deviation[2] * deviation[2];
  if (variance < DBL_EPSILON) return {1.0, {0, 0}};
  // The root of the template's summed squared deviations: variance times area, over all three
  // channels.
  const double templ_norm = std::sqrt(variance) / std::sqrt(inverse_area);
  // Lower than any score, so the first place is taken even when its score is negative.
  float best = -FLT_MAX;
  cv::Point place;
  for (int y = 0; y + height <= frame.rows; ++y) {
    for (int x = 0; x + width <= frame.cols; ++x) {
      // 64 bits are needed: squares reach 65025 per value, so a bright window of 120 x 100 pixels
      // with three channels can sum to about 2.3 billion, past a 32-bit int.
      std::int64_t products[3] = {0, 0, 0}, sums[3] = {0, 0, 0}, squares = 0;
      for (int v = 0; v < height; ++v) {
        const uchar* window = frame.ptr(y + v) + 3 * x;
        const uchar* pattern = templ.ptr(v);
        for (int u = 0; u < 3 * width; u += 3) {
          for (int c = 0; c < 3; ++c) {
            const int pixel = window[u + c];
            products[c] += pixel * pattern[u + c];
            sums[c] += pixel;
            squares += pixel * pixel;
          }
        }
      }
      long double numerator = 0;
      for (int c = 0; c < 3; ++c) {
        // The sum of pixel x (pattern - mean), written so that only the mean's share is not an
        // integer. The window's own mean cancels out and needs no term.
        numerator += static_cast<long double>(products[c]) -
                     static_cast<long double>(mean[c]) * static_cast<long double>(sums[c]);
      }
      double window_mean2 = static_cast<double>(sums[0]) * static_cast<double>(sums[0]);
      window_mean2 += static_cast<double>(sums[1]) * static_cast<double>(sums[1]);
      window_mean2 += static_cast<double>(sums[2]) * static_cast<double>(sums[2]);
      window_mean2 *= inverse_area;
      const auto window_squares = static_cast<double>(squares);
      const double deviation2 = std::max(window_squares - window_mean2, 0.);
      // A window whose deviation is within rounding of 0 counts as flat. The zero denominator then
      // fails both tests below, which leaves its score at 0.
      const double denominator = deviation2 <= std::min(0.5, 10 * FLT_EPSILON * window_squares)
                                     ? 0.
                                     : std::sqrt(deviation2) * templ_norm;
      const auto num = static_cast<double>(numerator);
      double score = 0;
      if (std::fabs(num) < denominator) {
        score = num / denominator;
      } else if (std::fabs(num) < denominator * 1.125) {
        // Up to an eighth above the limit is taken as rounding and clamped to 1 or -1; anything
        // further keeps the 0.
        score = num > 0 ? 1 : -1;
      }
      // Compared as floats, the precision of matchTemplate's map, and strictly, so the earliest of
      // equal places stays.
      if (static_cast<float>(score) > best) {
        best = static_cast<float>(score);
        place = {x, y};
      }
    }
  }
  return {best, place};
}

}  // namespace ravelin::testing
