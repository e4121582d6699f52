#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/number_reading.h"

namespace ravelin {
namespace {

// A ring: an outer square of 20 with a hole of 8 in the middle, like the loop of a 0 or 8.
cv::Mat ring_mask() {
  cv::Mat mask = cv::Mat::zeros(40, 40, CV_8UC1);
  cv::rectangle(mask, cv::Rect(10, 10, 20, 20), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(16, 16, 8, 8), cv::Scalar(0), cv::FILLED);
  return mask;
}

TEST(CleanMask, KeepsTheHolesOfSurvivingShapes) {
  const cv::Mat mask = ring_mask();
  const cv::Mat cleaned = clean_mask(mask);
  EXPECT_EQ(cv::countNonZero(cleaned != mask), 0);
  EXPECT_EQ(cleaned.at<uchar>(20, 20), 0);  // the hole stays open
}

TEST(CleanMask, RemovesNoiseDotsByTheirOutlineAreaAndLeavesTheRest) {
  cv::Mat mask = ring_mask();
  // A 3x3 noise dot (outline area 4) and a 7x7 square (area 36): both at most 40, removed.
  cv::rectangle(mask, cv::Rect(1, 1, 3, 3), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(32, 1, 7, 7), cv::Scalar(255), cv::FILLED);
  // A 9x6 bar: outline polygon 8 by 5, area exactly 40: not strictly greater, removed.
  cv::rectangle(mask, cv::Rect(1, 32, 9, 6), cv::Scalar(255), cv::FILLED);
  // An 8x7 bar: outline area 7 by 6 = 42, kept.
  cv::rectangle(mask, cv::Rect(31, 32, 8, 7), cv::Scalar(255), cv::FILLED);

  const cv::Mat cleaned = clean_mask(mask);
  cv::Mat expected = ring_mask();
  cv::rectangle(expected, cv::Rect(31, 32, 8, 7), cv::Scalar(255), cv::FILLED);
  EXPECT_EQ(cv::countNonZero(cleaned != expected), 0);
  EXPECT_EQ(cleaned.size(), mask.size());
  EXPECT_EQ(cleaned.type(), CV_8UC1);
}

TEST(CleanMask, MinimumAreaIsAParameter) {
  cv::Mat mask = cv::Mat::zeros(20, 20, CV_8UC1);
  cv::rectangle(mask, cv::Rect(2, 2, 5, 5), cv::Scalar(255), cv::FILLED);  // area 16
  EXPECT_EQ(cv::countNonZero(clean_mask(mask, 15)), 25);
  EXPECT_EQ(cv::countNonZero(clean_mask(mask, 16)), 0);
}

TEST(CleanMask, AHeightShareAlsoDropsLowShapes) {
  cv::Mat mask = cv::Mat::zeros(60, 100, CV_8UC1);
  cv::rectangle(mask, cv::Rect(2, 5, 10, 20), cv::Scalar(255), cv::FILLED);   // 20 high: kept
  cv::rectangle(mask, cv::Rect(20, 5, 30, 19), cv::Scalar(255), cv::FILLED);  // 19 high, wide
  cv::rectangle(mask, cv::Rect(60, 40, 9, 9), cv::Scalar(255), cv::FILLED);   // a fat dot
  // A third of 60 rows is 20: only the first shape is high enough.
  cv::Mat expected = cv::Mat::zeros(mask.size(), CV_8UC1);
  cv::rectangle(expected, cv::Rect(2, 5, 10, 20), cv::Scalar(255), cv::FILLED);
  EXPECT_EQ(cv::countNonZero(clean_mask(mask, 40, 1.0 / 3.0) != expected), 0);
  // Without the share, area alone decides: all three are above 40.
  EXPECT_EQ(cv::countNonZero(clean_mask(mask) != mask), 0);
}

TEST(CleanMask, LeavesItsInputAlone) {
  cv::Mat mask = ring_mask();
  cv::rectangle(mask, cv::Rect(1, 1, 2, 2), cv::Scalar(255), cv::FILLED);
  const cv::Mat before = mask.clone();
  (void)clean_mask(mask);
  EXPECT_EQ(cv::countNonZero(mask != before), 0);
}

}  // namespace
}  // namespace ravelin
