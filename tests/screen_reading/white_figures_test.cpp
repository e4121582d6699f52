#include "bot_engine_adb/screen/white_figures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace ravelin {
namespace {

const cv::Scalar GROUND(40, 90, 50);
const cv::Scalar OUTLINE(25, 20, 15);
const cv::Scalar WHITE(255, 255, 255);

// Whether the mask (of a crop scaled FIGURE_SCALE times) is set at the crop's point `at`.
bool set_at(const cv::Mat& mask, cv::Point at) {
  return mask.at<uchar>(static_cast<int>(at.y * FIGURE_SCALE + 1),
                        static_cast<int>(at.x * FIGURE_SCALE + 1)) != 0;
}

TEST(WhiteMasks, GreyJoiningWhiteStaysAndGreyAloneOrBetweenNeighboursGoes) {
  cv::Mat crop(40, 120, CV_8UC3, GROUND);
  // A thick white stroke with a thin one hanging from it that fades to grey, as blur leaves a
  // hairline, both in a dark outline.
  cv::rectangle(crop, cv::Rect(8, 6, 14, 30), OUTLINE, cv::FILLED);
  cv::rectangle(crop, cv::Rect(10, 8, 10, 10), WHITE, cv::FILLED);
  for (int y = 18; y < 33; ++y) {
    const double shade = 225 - 5 * (y - 18);
    cv::line(crop, {14, y}, {16, y}, cv::Scalar::all(shade));
  }
  // A pale grey patch that touches no white.
  cv::rectangle(crop, cv::Rect(40, 10, 12, 12), cv::Scalar(170, 170, 170), cv::FILLED);
  // Two white bars close together, their outlines merged between them.
  cv::rectangle(crop, cv::Rect(70, 6, 30, 28), OUTLINE, cv::FILLED);
  cv::rectangle(crop, cv::Rect(72, 8, 11, 24), WHITE, cv::FILLED);
  cv::rectangle(crop, cv::Rect(84, 8, 11, 24), WHITE, cv::FILLED);
  cv::GaussianBlur(crop, crop, {0, 0}, 0.9);

  const WhiteMasks masks = white_masks(crop);
  struct Case {
    const char* what;
    cv::Point at;
    bool white;
    bool with_grey;
  };
  const Case cases[] = {
      {"the thick stroke", {15, 12}, true, true},
      {"the grey end of the thin stroke", {15, 30}, false, true},
      {"grey alone", {46, 16}, false, false},
      {"the gap between the bars", {83, 20}, false, false},
      {"the ground", {60, 30}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set_at(masks.white, c.at), c.white) << c.what;
    EXPECT_EQ(set_at(masks.with_grey, c.at), c.with_grey) << c.what;
  }
  EXPECT_EQ(cv::countNonZero(white_mask(crop) != masks.white), 0);
}

TEST(WhiteMasks, GreyAloneStaysOnlyInsideAnOutlineAndAsTallAsTheFigure) {
  // On bright grass: a white digit in its outline; a digit the blur left grey throughout, in
  // its outline too; a grey sliver as high as half the figure in an outline; a grey bar as
  // tall as the figure with only the grass around it.
  cv::Mat crop(40, 160, CV_8UC3, cv::Scalar(60, 140, 70));
  const cv::Scalar grey = cv::Scalar::all(160);
  struct Shape {
    const char* what;
    cv::Rect ink;
    cv::Scalar shade;
    bool outlined;
    bool with_grey;
  };
  const Shape shapes[] = {
      {"the white digit", {10, 8, 12, 26}, WHITE, true, true},
      {"the grey digit", {42, 8, 12, 26}, grey, true, true},
      {"the grey sliver", {74, 8, 6, 12}, grey, true, false},
      {"the grey bar on the grass", {106, 8, 12, 26}, grey, false, false},
  };
  for (const Shape& shape : shapes) {
    if (shape.outlined) {
      cv::rectangle(crop,
                    {shape.ink.x - 2, shape.ink.y - 2, shape.ink.width + 4, shape.ink.height + 4},
                    OUTLINE, cv::FILLED);
    }
    cv::rectangle(crop, shape.ink, shape.shade, cv::FILLED);
  }
  cv::GaussianBlur(crop, crop, {0, 0}, 0.9);
  const WhiteMasks masks = white_masks(crop);
  for (const Shape& shape : shapes) {
    const cv::Point middle(shape.ink.x + shape.ink.width / 2, shape.ink.y + shape.ink.height / 2);
    EXPECT_EQ(set_at(masks.with_grey, middle), shape.with_grey) << shape.what;
    EXPECT_EQ(set_at(masks.white, middle), shape.shade == WHITE) << shape.what;
  }
}

}  // namespace
}  // namespace ravelin
