// The scores a crop shows before it is saved, and the warnings that go with them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "capture_tool/crop_check.h"

namespace ravelin::capture {
namespace {

// The seed is fixed, so each run gets the same pixels and the scores do not vary. The blur makes
// neighbouring pixels alike, which the overlap test below relies on.
cv::Mat textured_frame(cv::Size size = {640, 360}, int seed = 3) {
  cv::Mat frame(size, CV_8UC3);
  cv::RNG rng(static_cast<std::uint64_t>(seed));
  rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(frame, frame, {5, 5}, 0);  // a little like a picture, not pure noise
  return frame;
}

TEST(CropScoresTest, AUniqueCropScoresFullyAtItsPlaceAndLowElsewhere) {
  const cv::Mat frame = textured_frame();
  const cv::Rect rect(200, 100, 40, 30);
  const CropScores scores = score_crop(frame, rect);
  EXPECT_GE(scores.own, 0.99);
  ASSERT_TRUE(scores.elsewhere.has_value());
  // The bar for a warning is the threshold less this margin, not the threshold itself.
  EXPECT_LT(*scores.elsewhere, 0.75 - WRONG_PLACE_MARGIN);
  EXPECT_TRUE(crop_warnings(scores, rect, {0.75, frame.size(), {}}).empty());
}

TEST(CropScoresTest, ACropThatRepeatsOnTheScreenIsFoundElsewhereAndWarned) {
  cv::Mat frame = textured_frame();
  const cv::Rect rect(200, 100, 40, 30);
  // Copied far enough away that the two places do not overlap, so the copy counts as elsewhere.
  frame(rect).copyTo(frame(cv::Rect(420, 250, 40, 30)));  // the same button twice
  const CropScores scores = score_crop(frame, rect);
  ASSERT_TRUE(scores.elsewhere.has_value());
  EXPECT_GE(*scores.elsewhere, 0.99);
  // The copy's corner (420, 250) plus half of 40 x 30 gives (440, 265), the point that the warning
  // also has to name.
  EXPECT_EQ(scores.elsewhere_centre, cv::Point(440, 265));
  const auto lines = crop_warnings(scores, rect, {0.75, frame.size(), {}});
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].rfind("⚠️ Bu parça ekranın başka bir yerinde de", 0), 0U) << lines[0];
  EXPECT_NE(lines[0].find("nokta 440,265"), std::string::npos) << lines[0];
}

TEST(CropScoresTest, OverlappingPlacesDoNotCountAsElsewhere) {
  // Blurred texture: a crop shifted by a pixel still scores high, but a place that overlaps
  // the crop is not "elsewhere".
  cv::Mat frame = textured_frame();
  const cv::Rect rect(100, 100, 40, 30);
  const CropScores scores = score_crop(frame, rect);
  ASSERT_TRUE(scores.elsewhere.has_value());
  // Turns the centre back into a top-left corner by subtracting half of 40 x 30, so that it can be
  // compared with `rect`.
  const cv::Point at = scores.elsewhere_centre - cv::Point(20, 15);
  // Two rectangles of equal size are clear of each other when their corners lie at least a full
  // width apart across, or a full height apart down.
  EXPECT_TRUE(std::abs(at.x - rect.x) >= rect.width || std::abs(at.y - rect.y) >= rect.height)
      << at;
  // The whole frame: nowhere else.
  EXPECT_FALSE(score_crop(frame, cv::Rect({0, 0}, frame.size())).elsewhere.has_value());
}

TEST(CropWarningsTest, EachWarningFiresOnItsOwnCase) {
  const cv::Size frame(1600, 900);
  struct Case {
    const char* name;
    CropScores scores;
    cv::Rect rect;
    CropContext context;
    std::vector<std::string> expected;  // the beginnings, in order
  };
  // The best other place scores 0.30, far below the bars used here, so cases built on it can only
  // warn for another reason.
  const CropScores unique{1.0, 0.30, {0, 0}};
  // The cases sit on both sides of each limit. At threshold 0.75 a score of 0.70 elsewhere warns
  // and 0.69 does not; at 0.55 even 0.52 warns. Sides of 12 pass and a side of 11 does not. Of
  // three templates, the two cut at 1280x720 are counted and the one of this screen's size is left
  // out. The last case also fixes the order: elsewhere, other size, too small.
  const std::vector<Case> cases = {
      {"clean", unique, {0, 0, 40, 30}, {0.75, frame, {frame, frame}}, {}},
      {"elsewhere just inside the margin",
       CropScores{1.0, 0.70, {5, 5}},
       {0, 0, 40, 30},
       {0.75, frame, {}},
       {"⚠️ Bu parça ekranın başka bir yerinde de"}},
      {"elsewhere just below the margin",
       CropScores{1.0, 0.69, {5, 5}},
       {0, 0, 40, 30},
       {0.75, frame, {}},
       {}},
      {"a lower threshold lowers the bar",
       CropScores{1.0, 0.52, {5, 5}},
       {0, 0, 40, 30},
       {0.55, frame, {}},
       {"⚠️ Bu parça ekranın başka bir yerinde de"}},
      {"templates cut on another size",
       unique,
       {0, 0, 40, 30},
       {0.75, frame, {{1280, 720}, frame, {1280, 720}}},
       {"⚠️ 2 şablon 1280x720 ekrandan kesilmiş, bu ekran 1600x900"}},
      {"too narrow",
       unique,
       {0, 0, 11, 30},
       {0.75, frame, {}},
       {"⚠️ Parça çok küçük (11x30"}},
      {"too low",
       unique,
       {0, 0, 40, 11},
       {0.75, frame, {}},
       {"⚠️ Parça çok küçük (40x11"}},
      {"12 x 12 is enough", unique, {0, 0, 12, 12}, {0.75, frame, {}}, {}},
      {"all three",
       CropScores{1.0, 0.9, {5, 5}},
       {0, 0, 8, 8},
       {0.75, frame, {{800, 450}}},
       {"⚠️ Bu parça", "⚠️ 1 şablon 800x450 ekrandan", "⚠️ Parça çok küçük"}},
  };
  for (const Case& c : cases) {
    const auto lines = crop_warnings(c.scores, c.rect, c.context);
    // The counts must agree before the loop uses one index for both lists; this also catches an
    // extra warning that no case expects.
    ASSERT_EQ(lines.size(), c.expected.size()) << c.name << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind(c.expected[i], 0), 0U) << c.name << ": " << lines[i];
  }
}

}  // namespace
}  // namespace ravelin::capture
