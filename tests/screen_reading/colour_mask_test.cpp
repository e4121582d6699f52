// The red mask of the warning reader and the wall capacity band: both ends of the hue circle,
// and a strength floor on saturation and value.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/colour_mask.h"

namespace ravelin::testing {
namespace {

TEST(RedMask, KeepsBothRedHueBandsAboveTheStrengthFloor) {
  const struct {
    cv::Vec3b bgr;
    int min_strength;
    bool red;
  } cases[] = {
      {{0, 0, 255}, 120, true},      // hue 0
      {{0, 64, 255}, 120, true},     // hue about 8: the low band
      {{64, 0, 255}, 120, true},     // hue about 172: the high band
      {{0, 128, 255}, 100, false},   // hue 15: orange
      {{128, 0, 255}, 100, false},   // hue 165: pink
      {{0, 255, 0}, 100, false},     // green
      {{0, 0, 110}, 100, true},      // value 110
      {{0, 0, 110}, 120, false},     // too dark for the stricter floor
      {{110, 110, 200}, 100, true},  // saturation about 115
      {{110, 110, 200}, 120, false}, {{255, 255, 255}, 100, false},  // white has no saturation
  };
  for (const auto& c : cases) {
    const cv::Mat image(2, 3, CV_8UC3, cv::Scalar(c.bgr[0], c.bgr[1], c.bgr[2]));
    const cv::Mat mask = red_mask(image, c.min_strength);
    ASSERT_EQ(mask.size(), image.size());
    ASSERT_EQ(mask.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(mask), c.red ? 6 : 0) << c.bgr << " at strength " << c.min_strength;
  }
}

}  // namespace
}  // namespace ravelin::testing
