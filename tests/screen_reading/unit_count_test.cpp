#include "bot_engine_adb/screen/unit_count.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tests/support/scripted_ocr.h"
#include "tests/support/text_render.h"

namespace ravelin {
namespace {

using testing::ScriptedOcr;
using testing::TextPainter;

const cv::Point CARD_CENTRE{300, 780};
const cv::Size CARD{100, 120};

// The battle card bar with one card whose count sits at its lower edge.
cv::Mat card_bar(const std::string& count) {
  cv::Mat frame = testing::textured_ground({1600, 900}, 8, 200);
  const cv::Rect card(CARD_CENTRE.x - CARD.width / 2, CARD_CENTRE.y - CARD.height / 2, CARD.width,
                      CARD.height);
  cv::rectangle(frame, card, cv::Scalar(90, 60, 40), cv::FILLED);
  if (!count.empty()) {
    TextPainter painter;
    // Around the lower edge (y 840): rows 826 to 856.
    const cv::Rect label(card.x + 10, 826, card.width, 30);
    painter.draw_in_box(frame, count, label, 28, cv::Scalar(255, 255, 255), {20, 20, 20}, 2, 4);
  }
  return frame;
}

TEST(UnitCount, ReadsTheCountOnARenderedCard) {
  TesseractOcr ocr;
  struct Case {
    std::string label;
    std::int64_t count;
  };
  const Case cases[] = {{"x12", 12}, {"x5", 5}, {"x40", 40}, {"x208", 208}};
  for (const auto& c : cases) {
    EXPECT_EQ(read_unit_count(card_bar(c.label), CARD_CENTRE, CARD, ocr), c.count) << c.label;
  }
  EXPECT_EQ(read_unit_count(card_bar(""), CARD_CENTRE, CARD, ocr), 0);
}

TEST(UnitCount, ASecondWiderBandOnlyWhenTheFirstGivesLessThanTwo) {
  struct Case {
    std::vector<std::string> answers;
    std::int64_t count;
    std::size_t reads;
  };
  const Case cases[] = {
      {{"1", "7"}, 7, 2}, {{"0", "0"}, 0, 2}, {{"", ""}, 0, 2},
      {{"1", "0"}, 1, 2}, {{"2"}, 2, 1},      {{"45"}, 45, 1},
  };
  const cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar::all(0));
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    for (const auto& answer : c.answers) ocr.push(answer);
    EXPECT_EQ(read_unit_count(frame, CARD_CENTRE, CARD, ocr), c.count) << c.answers[0];
    ASSERT_EQ(ocr.calls(), c.reads) << c.answers[0];
    // First band 100 x 60, second 140 x 66, each scaled 3x with a 20-pixel border.
    EXPECT_EQ(ocr.image_sizes()[0], cv::Size(100 * 3 + 40, 60 * 3 + 40));
    if (c.reads == 2) {
      EXPECT_EQ(ocr.image_sizes()[1], cv::Size(140 * 3 + 40, 66 * 3 + 40));
    }
  }
}

TEST(UnitCount, TheOcrsCountStandsOnlyWhereTheGlyphsBearItOut) {
  struct Case {
    std::vector<std::string> answers;  // the OCR's, first band then second
    std::int64_t count;
  };
  const Case cases[] = {
      {{"12"}, 12},
      // The "x" taken for a digit before the count's.
      {{"112"}, 12},
      {{"712"}, 12},
      // A digit misread: the classifier names the glyph otherwise, and no other reading does.
      {{"72"}, 0},
      // A digit invented among the count's or lost, and no other reading makes up for it.
      {{"122"}, 0},
      {{"2"}, 0},
  };
  const cv::Mat frame = card_bar("x12");
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    for (const auto& answer : c.answers) ocr.push(answer);
    EXPECT_EQ(read_unit_count(frame, CARD_CENTRE, CARD, ocr), c.count) << c.answers[0];
  }
}

TEST(UnitCount, TheGlyphsOwnReadingMakesUpForTheBandsMisreadDigit) {
  ScriptedOcr ocr;
  ocr.push("22");  // the band: the 1 misread
  ocr.push("12");  // the glyphs alone in a row
  EXPECT_EQ(read_unit_count(card_bar("x12"), CARD_CENTRE, CARD, ocr), 12);
  // Settled in the first band: the second read was the row of glyphs, not the wider band.
  ASSERT_EQ(ocr.calls(), 2U);
  EXPECT_NE(ocr.image_sizes()[1], cv::Size(140 * 3 + 40, 66 * 3 + 40));
}

TEST(UnitCount, AShapeOfDigitPartsBesideTheCountLeavesItInDoubt) {
  // "x12" and a white, outlined shape that no glyph takes in: a piece of a digit that broke
  // apart, so the count may have more digits than its glyphs, whatever the OCR reads.
  struct Case {
    const char* what;
    double left;  // the shape's left edge against the "1", in digit heights
    double top;   // its top below the digits' top, in digit heights
    std::int64_t count;
  };
  const Case cases[] = {
      {"nothing beside the count", 0, 0, 12},
      {"half a digit after the count", 1.9, 0, 0},
      {"a second low shape before the x", -2.0, 0.35, 0},
  };
  for (const auto& c : cases) {
    cv::Mat frame = card_bar("x12");
    const cv::Rect band(250, 822, 100, 60);
    cv::Mat white;
    cv::inRange(frame(band), cv::Scalar::all(200), cv::Scalar::all(255), white);
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(white, labels, stats, centroids, 8);
    cv::Rect one;  // the tallest ink, the leftmost of it
    for (int k = 1; k < count; ++k) {
      const cv::Rect ink(band.x + stats.at<int>(k, cv::CC_STAT_LEFT),
                         band.y + stats.at<int>(k, cv::CC_STAT_TOP),
                         stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT));
      if (ink.height > one.height || (ink.height == one.height && ink.x < one.x)) one = ink;
    }
    ASSERT_GT(one.height, 15) << c.what;
    if (c.left != 0) {
      const cv::Rect shape(one.x + static_cast<int>(c.left * one.height),
                           one.y + static_cast<int>(c.top * one.height), one.height / 2,
                           static_cast<int>((1.0 - c.top) * one.height));
      cv::rectangle(frame, shape, cv::Scalar(20, 20, 20), 2);
      cv::rectangle(frame, shape, cv::Scalar::all(255), cv::FILLED);
    }
    ScriptedOcr ocr;
    ocr.push("12");
    EXPECT_EQ(read_unit_count(frame, CARD_CENTRE, CARD, ocr), c.count) << c.what;
  }
}

TEST(UnitCount, ABandCutToNothingReadsZeroWithoutOcr) {
  ScriptedOcr ocr;
  ocr.push("9");
  const cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar::all(0));
  EXPECT_EQ(read_unit_count(frame, {300, 1000}, CARD, ocr), 0);
  EXPECT_EQ(read_unit_count(frame, {-200, 780}, CARD, ocr), 0);
  EXPECT_EQ(ocr.calls(), 0U);
}

TEST(UnitCount, ABandPastTheEdgeIsReadAsFarAsItLies) {
  ScriptedOcr ocr;
  ocr.push("3");
  const cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar::all(0));
  EXPECT_EQ(read_unit_count(frame, {1580, 850}, CARD, ocr), 3);
  // Columns 1530-1599 and rows 892-899.
  ASSERT_EQ(ocr.calls(), 1U);
  EXPECT_EQ(ocr.image_sizes()[0], cv::Size(70 * 3 + 40, 8 * 3 + 40));
}

}  // namespace
}  // namespace ravelin
