/*
 * One pass over the labelled pixels gathers each component's edges, area and coordinate sums.
 * During that pass the width and height columns of `stats` hold the right and bottom edges, so the
 * rows are proper boxes only after the last loop. component_box reads such finished rows.
 */
#include "bot_engine_adb/screen/components.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace ravelin {

int labelled_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, int connectivity,
                        cv::Mat* centroids) {
  const int count = cv::connectedComponents(mask, labels, connectivity, CV_32S);
  // 64-bit because coordinate sums outgrow an int: a filled 2000 by 2000 region sums its x to
  // 3,998,000,000.
  std::vector<std::int64_t> sum_x(static_cast<std::size_t>(count), 0);
  std::vector<std::int64_t> sum_y(static_cast<std::size_t>(count), 0);
  // Right and bottom edges first, turned into width and height at the end.
  stats.create(count, cv::CC_STAT_MAX, CV_32S);
  for (int k = 0; k < count; ++k) {
    int* row = stats.ptr<int>(k);
    // Starting at the extremes lets a label's first pixel set all four edges.
    row[cv::CC_STAT_LEFT] = std::numeric_limits<int>::max();
    row[cv::CC_STAT_TOP] = std::numeric_limits<int>::max();
    row[cv::CC_STAT_WIDTH] = std::numeric_limits<int>::min();
    row[cv::CC_STAT_HEIGHT] = std::numeric_limits<int>::min();
    row[cv::CC_STAT_AREA] = 0;
  }
  for (int y = 0; y < labels.rows; ++y) {
    const int* line = labels.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x) {
      // Labels run from 0 to count - 1, so each one is a valid row.
      int* row = stats.ptr<int>(line[x]);
      row[cv::CC_STAT_LEFT] = std::min(row[cv::CC_STAT_LEFT], x);
      row[cv::CC_STAT_TOP] = std::min(row[cv::CC_STAT_TOP], y);
      row[cv::CC_STAT_WIDTH] = std::max(row[cv::CC_STAT_WIDTH], x);
      row[cv::CC_STAT_HEIGHT] = std::max(row[cv::CC_STAT_HEIGHT], y);
      ++row[cv::CC_STAT_AREA];
      sum_x[static_cast<std::size_t>(line[x])] += x;
      sum_y[static_cast<std::size_t>(line[x])] += y;
    }
  }
  if (centroids != nullptr) {
    centroids->create(count, 2, CV_64F);
    for (int k = 0; k < count; ++k) {
      // As a double, an area of 0 makes the centroid NaN instead of an integer division by zero.
      const auto area = static_cast<double>(stats.at<int>(k, cv::CC_STAT_AREA));
      const auto index = static_cast<std::size_t>(k);
      centroids->at<double>(k, 0) = static_cast<double>(sum_x[index]) / area;
      centroids->at<double>(k, 1) = static_cast<double>(sum_y[index]) / area;
    }
  }
  for (int k = 0; k < count; ++k) {
    int* row = stats.ptr<int>(k);
    // Tested before the subtractions below, where the untouched starting values would overflow an
    // int.
    if (row[cv::CC_STAT_AREA] == 0) {
      // A label without pixels (the background of a mask all ink) gets an empty box.
      row[cv::CC_STAT_LEFT] = 0;
      row[cv::CC_STAT_TOP] = 0;
      row[cv::CC_STAT_WIDTH] = 0;
      row[cv::CC_STAT_HEIGHT] = 0;
      continue;
    }
    // Both edges are inked columns, hence the 1: columns 3 to 7 give 7 - 3 + 1 = 5.
    row[cv::CC_STAT_WIDTH] = row[cv::CC_STAT_WIDTH] - row[cv::CC_STAT_LEFT] + 1;
    row[cv::CC_STAT_HEIGHT] = row[cv::CC_STAT_HEIGHT] - row[cv::CC_STAT_TOP] + 1;
  }
  return count;
}

// `label` must be a row of `stats`; at() checks it only in debug builds.
cv::Rect component_box(const cv::Mat& stats, int label) {
  return {stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
          stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT)};
}

}  // namespace ravelin
