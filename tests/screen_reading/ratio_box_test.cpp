#include "bot_engine_adb/screen/ratio_box.h"

#include <gtest/gtest.h>

#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/unit_count.h"
#include "bot_engine_adb/screen/warning_reading.h"

namespace ravelin {
namespace {

const cv::Size FRAME_1600{1600, 900};

TEST(RatioBox, WorkedExamplesOfA1600By900Frame) {
  // Gold box: rows 117-149, columns 55-311; warning box: rows 198-305, columns 320-1279.
  EXPECT_EQ(ratio_rect(default_loot_regions().at("gold"), FRAME_1600), cv::Rect(55, 117, 257, 33));
  EXPECT_EQ(ratio_rect(FARKLI_BIRIM_REGION, FRAME_1600), cv::Rect(320, 198, 960, 108));
  EXPECT_EQ(ratio_rect(default_loot_regions().at("elixir"), FRAME_1600),
            cv::Rect(55, 164, 257, 33));
  EXPECT_EQ(ratio_rect(default_loot_regions().at("dark"), FRAME_1600), cv::Rect(55, 209, 257, 33));
}

TEST(RatioBox, TruncatesTowardZeroAndCutsToTheFrame) {
  EXPECT_EQ(fraction_to_pixels(0.999, 100), 99);
  EXPECT_EQ(fraction_to_pixels(0.1, 9), 0);
  // A box reaching past the right edge stops there; a box outside the frame is empty.
  EXPECT_EQ(ratio_rect({0.5, 0.0, 1.2, 0.5}, {100, 100}), cv::Rect(50, 0, 50, 50));
  EXPECT_TRUE(ratio_rect({0.5, 0.5, 0.5, 0.9}, {100, 100}).empty());
}

TEST(RatioBox, CropIsAViewOfTheBox) {
  cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar::all(0));
  frame(cv::Rect(55, 117, 257, 33)).setTo(cv::Scalar::all(255));
  const cv::Mat crop = crop_ratio(frame, default_loot_regions().at("gold"));
  ASSERT_EQ(crop.size(), cv::Size(257, 33));
  EXPECT_EQ(cv::countNonZero(crop.reshape(1) != 255), 0);  // exactly the white rectangle
  EXPECT_EQ(crop.data, frame.ptr(117, 55));                // no copy
}

TEST(UnitCountBands, WorkedExampleOfACardAt300By780) {
  const cv::Point centre{300, 780};
  const cv::Size card{100, 120};
  // First band: columns 250-349, rows 822-881; second: columns 230-369, rows 828-893.
  EXPECT_EQ(count_band_rect(FRAME_1600, centre, card, FIRST_COUNT_BAND),
            cv::Rect(250, 822, 100, 60));
  EXPECT_EQ(count_band_rect(FRAME_1600, centre, card, SECOND_COUNT_BAND),
            cv::Rect(230, 828, 140, 66));
}

TEST(UnitCountBands, AreCutByTheFrameEdges) {
  const cv::Size card{100, 120};
  // Past the bottom and left edges: read as far as the band lies inside.
  EXPECT_EQ(count_band_rect(FRAME_1600, {20, 850}, card, FIRST_COUNT_BAND),
            cv::Rect(0, 892, 70, 8));
  // A card whose lower edge lies below the frame leaves nothing.
  EXPECT_TRUE(count_band_rect(FRAME_1600, {300, 1000}, card, FIRST_COUNT_BAND).empty());
  // Odd height: the lower edge is cy + h div 2.
  EXPECT_EQ(count_band_rect(FRAME_1600, {300, 780}, {100, 121}, FIRST_COUNT_BAND),
            cv::Rect(250, 822, 100, 60));
}

}  // namespace
}  // namespace ravelin
