// The labelling with statistics worked out by hand must give what OpenCV's own gives, label for
// label: the glyph and hole rules read the boxes, areas and centres it hands back.
#include "bot_engine_adb/screen/components.h"

#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace ravelin {
namespace {

cv::Mat blank(int rows, int cols, int value = 0) {
  return {rows, cols, CV_8UC1, cv::Scalar(value)};
}

cv::Mat digits_like() {
  cv::Mat mask = blank(40, 120);
  cv::putText(mask, "80,916", {2, 32}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255), 3);
  return mask;
}

cv::Mat noise() {
  cv::Mat mask = blank(37, 53);
  cv::RNG rng(7);
  rng.fill(mask, cv::RNG::UNIFORM, 0, 256);
  cv::threshold(mask, mask, 160, 255, cv::THRESH_BINARY);
  return mask;
}

TEST(LabelledComponents, GiveOpenCvsLabelsStatisticsAndCentres) {
  const struct {
    std::string name;
    cv::Mat mask;
  } cases[] = {
      {"digits", digits_like()},       {"noise", noise()},
      {"empty", blank(9, 11)},         {"all ink", blank(9, 11, 255)},
      {"one pixel", blank(1, 1, 255)},
  };
  for (const auto& c : cases) {
    for (int connectivity : {4, 8}) {
      SCOPED_TRACE(c.name + ", connectivity " + std::to_string(connectivity));
      cv::Mat want_labels;
      cv::Mat want_stats;
      cv::Mat want_centroids;
      const int want = cv::connectedComponentsWithStats(c.mask, want_labels, want_stats,
                                                        want_centroids, connectivity, CV_32S);
      cv::Mat labels;
      cv::Mat stats;
      cv::Mat centroids;
      ASSERT_EQ(labelled_components(c.mask, labels, stats, connectivity, &centroids), want);
      EXPECT_EQ(cv::countNonZero(labels != want_labels), 0);
      // Every label that has pixels; OpenCV's rows for a label without any are not boxes.
      for (int k = 0; k < want; ++k) {
        if (want_stats.at<int>(k, cv::CC_STAT_AREA) == 0) {
          EXPECT_EQ(stats.at<int>(k, cv::CC_STAT_AREA), 0);
          EXPECT_TRUE(component_box(stats, k).empty());
          continue;
        }
        EXPECT_EQ(component_box(stats, k), component_box(want_stats, k)) << "label " << k;
        EXPECT_EQ(stats.at<int>(k, cv::CC_STAT_AREA), want_stats.at<int>(k, cv::CC_STAT_AREA));
        EXPECT_DOUBLE_EQ(centroids.at<double>(k, 0), want_centroids.at<double>(k, 0));
        EXPECT_DOUBLE_EQ(centroids.at<double>(k, 1), want_centroids.at<double>(k, 1));
      }
    }
  }
}

}  // namespace
}  // namespace ravelin
