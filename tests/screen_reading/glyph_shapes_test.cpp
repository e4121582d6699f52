#include "bot_engine_adb/screen/glyph_shapes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/digit_classifier.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/white_figures.h"
#include "tests/support/loot_faces.h"
#include "tests/support/text_render.h"

namespace ravelin {
namespace {

using testing::TextPainter;

// The white mask the loot reader works on, for `text` drawn as a loot figure at 1600x900.
cv::Mat figure_of(TextPainter& painter, const std::string& text, std::uint32_t seed = 5,
                  double height_share = 0.85) {
  cv::Mat frame = testing::textured_ground({1600, 900}, seed, 0);
  const cv::Rect box = ratio_rect(default_loot_regions().at("gold"), frame.size());
  testing::draw_loot_figure(painter, frame, box, text, height_share);
  return figure_mask(frame(box), LOOT_MIN_HEIGHT_SHARE);
}

TEST(DigitGlyphs, OneGlyphPerDigitSeparatorsLeftOut) {
  TextPainter painter;
  struct Case {
    std::string text;
    std::size_t glyphs;
  };
  const Case cases[] = {{"1,234,567", 7}, {"12 500", 5}, {"8", 1}, {"20000000", 8}, {"4,096", 4}};
  for (const auto& c : cases) {
    const auto glyphs = digit_glyphs(figure_of(painter, c.text));
    ASSERT_EQ(glyphs.size(), c.glyphs) << c.text;
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
      EXPECT_GT(glyphs[i].box.x, glyphs[i - 1].box.x) << c.text << ": left to right";
    }
  }
}

TEST(DigitGlyphs, TouchingDigitsAreCutAndPiecesAboveEachOtherJoined) {
  cv::Mat mask = cv::Mat::zeros(60, 200, CV_8UC1);
  // Two digit-sized bars joined by a bridge at mid-height: one shape twice a digit's width.
  cv::rectangle(mask, cv::Rect(10, 10, 28, 40), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(44, 10, 28, 40), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(38, 28, 6, 4), cv::Scalar(255), cv::FILLED);
  // A glyph in two pieces, one above the other (a broken stroke).
  cv::rectangle(mask, cv::Rect(110, 10, 26, 18), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(112, 31, 24, 19), cv::Scalar(255), cv::FILLED);
  // A sliver at the edge and a low separator.
  cv::rectangle(mask, cv::Rect(196, 10, 3, 40), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(160, 40, 8, 14), cv::Scalar(255), cv::FILLED);
  const auto glyphs = digit_glyphs(mask);
  ASSERT_EQ(glyphs.size(), 3U);
  EXPECT_LE(glyphs[0].box.x + glyphs[0].box.width, 44);
  EXPECT_GE(glyphs[1].box.x, 38);
  EXPECT_LE(glyphs[1].box.x + glyphs[1].box.width, 72);
  EXPECT_EQ(glyphs[2].box, cv::Rect(110, 10, 26, 40));
}

TEST(DigitGlyphs, AShapeWithMoreCountersThanAnEightIsTwoDigitsHoweverNarrow) {
  // A condensed "84" touching, narrower than high: an 8's two counters and a 4's one. Beside
  // it a lone 8, two counters, stays whole.
  cv::Mat mask = cv::Mat::zeros(60, 120, CV_8UC1);
  cv::rectangle(mask, cv::Rect(10, 10, 36, 40), cv::Scalar(255), cv::FILLED);
  mask(cv::Rect(15, 15, 8, 13)).setTo(0);
  mask(cv::Rect(15, 32, 8, 13)).setTo(0);
  mask(cv::Rect(33, 15, 8, 20)).setTo(0);
  cv::rectangle(mask, cv::Rect(70, 10, 18, 40), cv::Scalar(255), cv::FILLED);
  mask(cv::Rect(75, 15, 8, 13)).setTo(0);
  mask(cv::Rect(75, 32, 8, 13)).setTo(0);
  const auto glyphs = digit_glyphs(mask);
  ASSERT_EQ(glyphs.size(), 3U);
  EXPECT_EQ(glyphs[0].holes, 2);
  EXPECT_EQ(glyphs[1].holes, 1);
  EXPECT_EQ(glyphs[0].cut_from, cv::Rect(10, 10, 36, 40));
  EXPECT_EQ(glyphs[1].cut_from, cv::Rect(10, 10, 36, 40));
  EXPECT_EQ(glyphs[2].box, cv::Rect(70, 10, 18, 40));
  EXPECT_EQ(glyphs[2].holes, 2);
  EXPECT_TRUE(glyphs[2].cut_from.empty());
}

TEST(DigitGlyphs, ANarrowDigitTouchingAWideOneIsCutAtTheirJoinNotThroughTheWideOnesCounter) {
  // A 0 and a 1 touching by a bridge at mid-height: the 1 is far narrower, so the shape's
  // middle runs through the 0's counter, where the columns hold little ink too.
  cv::Mat mask = cv::Mat::zeros(60, 80, CV_8UC1);
  cv::rectangle(mask, cv::Rect(10, 10, 36, 40), cv::Scalar(255), cv::FILLED);
  mask(cv::Rect(17, 17, 22, 26)).setTo(0);
  cv::rectangle(mask, cv::Rect(46, 28, 3, 4), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(49, 10, 12, 40), cv::Scalar(255), cv::FILLED);
  const auto glyphs = digit_glyphs(mask);
  ASSERT_EQ(glyphs.size(), 2U);
  EXPECT_EQ(glyphs[0].box, cv::Rect(10, 10, 36, 40));
  EXPECT_EQ(glyphs[0].holes, 1) << "the 0 whole";
  EXPECT_EQ(glyphs[1].holes, 0);
  EXPECT_GE(glyphs[1].box.x, 46);
  EXPECT_EQ(glyphs[1].box.x + glyphs[1].box.width, 61);
}

TEST(DigitGlyphs, TouchingDigitsAreCountedByTheLinesOwnPitch) {
  // Lone digits, then several joined by bridges at mid-height, then one more lone digit: the
  // joined shape holds as many digits as the lone ones' width and pitch say, whether the face
  // is wider than usual or so condensed that joined digits are still narrower than high.
  struct Case {
    const char* face;
    int width;
    int height;
    int pitch;
    int joined;
  };
  const Case cases[] = {
      {"wide, three joined", 40, 55, 48, 3},
      {"wide, two joined", 40, 55, 48, 2},
      {"condensed, two joined", 28, 58, 33, 2},
  };
  for (const auto& c : cases) {
    const int digits = 2 + c.joined + 1;
    cv::Mat mask = cv::Mat::zeros(c.height + 20, 20 + digits * c.pitch, CV_8UC1);
    for (int i = 0; i < digits; ++i) {
      const int x = 10 + i * c.pitch;
      cv::rectangle(mask, cv::Rect(x, 10, c.width, c.height), cv::Scalar(255), cv::FILLED);
      if (i >= 2 && i < 1 + c.joined) {
        cv::rectangle(mask, cv::Rect(x + c.width, 10 + c.height / 2 - 2, c.pitch - c.width, 4),
                      cv::Scalar(255), cv::FILLED);
      }
    }
    const auto glyphs = digit_glyphs(mask);
    ASSERT_EQ(glyphs.size(), static_cast<std::size_t>(digits)) << c.face;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const int x = 10 + static_cast<int>(i) * c.pitch;
      EXPECT_NEAR(glyphs[i].box.x, x, c.pitch - c.width) << c.face << ", digit " << i;
      EXPECT_LE(glyphs[i].box.width, c.pitch) << c.face << ", digit " << i;
    }
  }
}

TEST(DigitGlyphs, ALineOfOnesGivesNoPitchToCutAWholeDigitBy) {
  // A heavy face's 1s, just wide enough to count as lone digits, close together as a
  // proportional face sets them, then a 0 almost twice their width: half a pitch of 1s wider
  // than a 1, but only as wide as one digit of the line's height.
  cv::Mat mask = cv::Mat::zeros(72, 200, CV_8UC1);
  for (int i = 0; i < 3; ++i) {
    cv::rectangle(mask, cv::Rect(10 + i * 36, 10, 24, 52), cv::Scalar(255), cv::FILLED);
  }
  cv::rectangle(mask, cv::Rect(120, 10, 44, 52), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(132, 22, 20, 28), cv::Scalar(0), cv::FILLED);
  const auto glyphs = digit_glyphs(mask);
  ASSERT_EQ(glyphs.size(), 4U);
  EXPECT_EQ(glyphs[3].box, cv::Rect(120, 10, 44, 52));
  EXPECT_TRUE(glyphs[3].cut_from.empty());
  EXPECT_EQ(glyphs[3].holes, 1);
}

TEST(DigitGlyphs, ShapesThatAreNoDigitsAreLeftOut) {
  // Three digit-sized blocks on one line, and beside them what must not count as a digit.
  struct Case {
    const char* what;
    cv::Rect shape;
  };
  const Case cases[] = {
      {"a sliver", {150, 10, 3, 40}},
      {"a block lower than the others", {150, 26, 26, 22}},
      {"a block lower than the height floor", {150, 10, 26, 25}},
  };
  for (const auto& c : cases) {
    cv::Mat mask = cv::Mat::zeros(80, 200, CV_8UC1);
    for (int x : {10, 50, 90}) {
      cv::rectangle(mask, cv::Rect(x, 10, 26, 40), cv::Scalar(255), cv::FILLED);
    }
    cv::rectangle(mask, c.shape, cv::Scalar(255), cv::FILLED);
    EXPECT_EQ(digit_glyphs(mask, 26).size(), 3U) << c.what;
  }
}

TEST(DigitGlyphs, BrokenOffPartsJoinTheirDigitAndSpecksMakeNone) {
  // Three digit-sized blocks on one line, and beside them pieces of a fourth shape.
  struct Case {
    const char* what;
    std::vector<cv::Rect> pieces;
    std::size_t glyphs;
    cv::Rect fourth = {130, 10, 26, 40};
  };
  const Case cases[] = {
      {"a 5 broken at its thin join: a short bar over its bowl",
       {{130, 10, 26, 8}, {130, 26, 26, 24}},
       4},
      {"a speck above a comma", {{131, 26, 6, 6}, {130, 38, 8, 16}}, 3},
      {"a speck above the line", {{130, 0, 26, 6}}, 3},
      // Together as tall as a digit.
      {"a pale blob of the ground over a comma hanging below the line",
       {{130, 14, 12, 16}, {131, 38, 10, 20}},
       3},
      {"a handwritten 7's stroke hanging below the line from under its bar",
       {{130, 10, 26, 8}, {136, 26, 10, 28}},
       4,
       {130, 10, 26, 44}},
      {"an old-style 4's tail hanging below the line from under its body",
       {{130, 10, 26, 26}, {138, 38, 8, 18}},
       4,
       {130, 10, 26, 46}},
  };
  for (const auto& c : cases) {
    cv::Mat mask = cv::Mat::zeros(80, 200, CV_8UC1);
    for (int x : {10, 50, 90}) {
      cv::rectangle(mask, cv::Rect(x, 10, 26, 40), cv::Scalar(255), cv::FILLED);
    }
    for (const cv::Rect& piece : c.pieces) {
      cv::rectangle(mask, piece, cv::Scalar(255), cv::FILLED);
    }
    const auto glyphs = digit_glyphs(mask, 26);
    ASSERT_EQ(glyphs.size(), c.glyphs) << c.what;
    if (c.glyphs == 4) {
      EXPECT_EQ(glyphs[3].box, c.fourth) << c.what;
    }
  }
}

TEST(DigitGlyphs, ABarCutOffAboveTheLineJoinsADigitLeftNoTallerThanTheOthers) {
  // With the hairline under its bar gone, a lone 5 is a bar over a bowl lower than the height
  // floor; a flat speck over a whole digit would make it taller than its neighbours.
  struct Case {
    const char* what;
    std::vector<cv::Rect> shapes;
    std::vector<cv::Rect> glyphs;
  };
  const Case cases[] = {
      {"a lone 5: its bar over its bowl", {{20, 12, 26, 7}, {20, 28, 26, 22}}, {{20, 12, 26, 38}}},
      {"a square speck over a lone bowl", {{28, 18, 6, 6}, {20, 28, 26, 22}}, {}},
      {"a bar too far above the bowl", {{20, 2, 26, 7}, {20, 28, 26, 22}}, {}},
      {"a flat speck over a whole digit beside others",
       {{10, 24, 26, 40}, {50, 14, 26, 6}, {50, 24, 26, 40}, {90, 24, 26, 40}},
       {{10, 24, 26, 40}, {50, 24, 26, 40}, {90, 24, 26, 40}}},
      {"pale ground cut by the crop's top edge, reaching a little into the line over a digit",
       {{10, 24, 26, 40}, {52, 0, 12, 22}, {50, 30, 26, 34}, {90, 24, 26, 40}},
       {{10, 24, 26, 40}, {50, 30, 26, 34}, {90, 24, 26, 40}}},
      // Below the bodies' foot, but as wide as the digits: no comma.
      {"serif 2s whose feet broke off their bodies",
       {{10, 10, 26, 28}, {10, 40, 26, 11}, {50, 10, 26, 28}, {50, 40, 26, 11}},
       {{10, 10, 26, 41}, {50, 10, 26, 41}}},
  };
  for (const auto& c : cases) {
    cv::Mat mask = cv::Mat::zeros(80, 200, CV_8UC1);
    for (const cv::Rect& shape : c.shapes) cv::rectangle(mask, shape, cv::Scalar(255), cv::FILLED);
    const auto glyphs = digit_glyphs(mask, 26);
    ASSERT_EQ(glyphs.size(), c.glyphs.size()) << c.what;
    for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].box, c.glyphs[i]) << c.what;
  }
}

TEST(DigitGlyphs, AShapeReachingTheTopOrBottomRowSetsNoMeasureForTheDigits) {
  // Three digit-sized blocks clear of the mask's edges, and a taller pale shape of the ground.
  struct Case {
    const char* what;
    cv::Rect tall;
    int min_height;
    std::size_t glyphs;  // the blocks kept, and the tall shape where it is digit-sized
  };
  const Case cases[] = {
      {"a shape through the whole height", {150, 0, 30, 80}, 26, 4},
      {"a shape rising from the bottom row", {150, 20, 30, 60}, 26, 4},
      {"a shape as tall but clear of both rows", {150, 2, 30, 76}, 26, 1},
      {"no height floor given (a count's band)", {150, 0, 30, 80}, 0, 1},
  };
  for (const auto& c : cases) {
    cv::Mat mask = cv::Mat::zeros(80, 200, CV_8UC1);
    for (int x : {10, 50, 90}) {
      cv::rectangle(mask, cv::Rect(x, 20, 26, 40), cv::Scalar(255), cv::FILLED);
    }
    cv::rectangle(mask, c.tall, cv::Scalar(255), cv::FILLED);
    EXPECT_EQ(digit_glyphs(mask, c.min_height).size(), c.glyphs) << c.what;
  }
}

// Checks that `shape_test` holds for a 5 and not for `other`, each rendered alone in every tuned
// face of the corpus (the held-out one stays unseen).
void expect_only_fives(bool (*shape_test)(const GlyphShape&), char other) {
  for (const auto& face : testing::loot_faces()) {
    if (face.held_out) continue;
    TextPainter painter(face.file);
    for (char digit : {'5', other}) {
      const auto glyphs = digit_glyphs(figure_of(painter, std::string(1, digit)));
      ASSERT_EQ(glyphs.size(), 1U) << face.name << " " << digit;
      EXPECT_EQ(shape_test(glyphs[0]), digit == '5') << face.name << " " << digit;
    }
  }
}

TEST(DigitGlyphs, OnlyAFivesRightSideIsOpenBelowItsTop) {
  expect_only_fives(open_below_top_right, '3');
  // A bar over a bowl: open where rows lie between them, closed where the bowl meets the bar.
  for (const auto& [bowl_top, open] : {std::pair{12, true}, std::pair{8, false}}) {
    GlyphShape glyph;
    glyph.pixels = cv::Mat::zeros(40, 26, CV_8UC1);
    glyph.pixels(cv::Rect(0, 0, 26, 7)).setTo(255);
    cv::rectangle(glyph.pixels, cv::Rect(0, bowl_top, 26, 40 - bowl_top), cv::Scalar(255), 5);
    EXPECT_EQ(open_below_top_right(glyph), open) << "bowl from row " << bowl_top;
  }
}

TEST(DigitGlyphs, AFivesLeftSideIsOpenBelowItsMiddleAndASixsNeverEvenBrokenOpen) {
  expect_only_fives(open_left_below_middle, '6');
  // A 6 whose bowl came apart from its stem still has the stem down its left; a 5's stem ends
  // at its bowl, whose tail comes back under the open mouth.
  for (const auto& [stem_bottom, open] : {std::pair{40, false}, std::pair{18, true}}) {
    GlyphShape glyph;
    glyph.pixels = cv::Mat::zeros(40, 26, CV_8UC1);
    glyph.pixels(cv::Rect(0, 0, 26, 5)).setTo(255);
    glyph.pixels(cv::Rect(0, 0, 5, stem_bottom)).setTo(255);
    cv::ellipse(glyph.pixels, {14, 28}, {10, 10}, 0, -120, 150, cv::Scalar(255), 4);
    glyph.box = {0, 0, 26, 40};
    EXPECT_EQ(open_left_below_middle(glyph), open) << "stem down to row " << stem_bottom;
  }
}

TEST(DigitGlyphs, HolesOfRenderedDigits) {
  TextPainter painter;
  struct Case {
    char digit;
    int holes;
    double centre_low, centre_high;  // where the largest hole's centre may be
  };
  const Case cases[] = {{'0', 1, 0.35, 0.65}, {'6', 1, 0.5, 0.9}, {'9', 1, 0.1, 0.5},
                        {'8', 2, 0.0, 1.0},   {'5', 0, 0, 0},     {'7', 0, 0, 0},
                        {'1', 0, 0, 0},       {'3', 0, 0, 0}};
  for (const auto& c : cases) {
    const auto glyphs = digit_glyphs(figure_of(painter, std::string(1, c.digit)));
    ASSERT_EQ(glyphs.size(), 1U) << c.digit;
    EXPECT_EQ(glyphs[0].holes, c.holes) << c.digit;
    if (c.holes > 0) {
      EXPECT_GE(glyphs[0].hole_centre, c.centre_low) << c.digit;
      EXPECT_LE(glyphs[0].hole_centre, c.centre_high) << c.digit;
    }
  }
}

TEST(DigitGlyphs, HolesRuleOutDigitsButAClosedCounterRulesOutNothing) {
  GlyphShape solid;  // no hole: a counter may have closed up
  GlyphShape upper;
  upper.holes = 1;
  upper.hole_centre = 0.35;
  upper.hole_height = 0.35;
  GlyphShape lower = upper;
  lower.hole_centre = 0.75;
  GlyphShape tall = upper;
  tall.hole_centre = 0.5;
  tall.hole_height = 0.7;
  GlyphShape two = upper;
  two.holes = 2;
  GlyphShape slashed = two;  // a slashed 0: two counters side by side
  slashed.hole_height = 0.47;
  slashed.holes_side_by_side = true;
  struct Case {
    const GlyphShape* glyph;
    std::string fits, not_fits;
  };
  const Case cases[] = {{&solid, "0123456789", ""}, {&upper, "489", "012356"},
                        {&lower, "68", "01234579"}, {&tall, "04689", "12357"},
                        {&two, "8", "012345679"},   {&slashed, "08", "12345679"}};
  for (const auto& c : cases) {
    for (char d : c.fits) EXPECT_TRUE(digit_fits(d, *c.glyph)) << d;
    for (char d : c.not_fits) EXPECT_FALSE(digit_fits(d, *c.glyph)) << d;
  }
  EXPECT_TRUE(reading_fits("89", {two, upper}));
  EXPECT_FALSE(reading_fits("8", {two, upper}));  // a glyph without a digit
  EXPECT_FALSE(reading_fits("59", {two, upper}));
}

// A glyph of `pixels` as the mask's glyphs are measured.
GlyphShape glyph_of(const cv::Mat& pixels) {
  cv::Mat page = cv::Mat::zeros(pixels.rows + 20, pixels.cols + 20, CV_8UC1);
  pixels.copyTo(page(cv::Rect(10, 10, pixels.cols, pixels.rows)));
  const auto glyphs = digit_glyphs(page);
  return glyphs.size() == 1 ? glyphs[0] : GlyphShape{};
}

TEST(DigitGlyphs, ACounterBrokenByAHairlineIsToldFromADigitsOpenSide) {
  // A 6's bowl: a ring, whole, cut by a break one or two pixels wide, or open as wide as a 5's.
  struct Case {
    int cut;  // the break's width through the ring's left side; 0 whole
    bool broken_open;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{9, false}}) {
    cv::Mat pixels = cv::Mat::zeros(40, 28, CV_8UC1);
    cv::rectangle(pixels, cv::Rect(0, 0, 28, 40), cv::Scalar(255), 6);
    if (c.cut > 0) pixels(cv::Rect(0, 17, 6, c.cut)).setTo(0);
    const GlyphShape glyph = glyph_of(pixels);
    ASSERT_EQ(glyph.box.height, 40) << c.cut;
    EXPECT_EQ(glyph.holes, c.cut == 0 ? 1 : 0) << c.cut;
    EXPECT_EQ(counter_broken_open(glyph), c.broken_open) << c.cut;
  }
}

// An 8 of two rings, the upper counter a little smaller than the lower.
cv::Mat drawn_eight() {
  cv::Mat eight = cv::Mat::zeros(50, 32, CV_8UC1);
  cv::ellipse(eight, {16, 13}, {11, 10}, 0, 0, 360, cv::Scalar(255), 6);
  cv::ellipse(eight, {16, 36}, {13, 11}, 0, 0, 360, cv::Scalar(255), 6);
  return eight;
}

TEST(DigitGlyphs, ASlashedZerosTwoCountersLieSideBySideAndAnEightsOneAboveTheOther) {
  cv::Mat zero = cv::Mat::zeros(50, 32, CV_8UC1);
  cv::ellipse(zero, {16, 25}, {13, 22}, 0, 0, 360, cv::Scalar(255), 6);
  cv::line(zero, {24, 8}, {8, 42}, cv::Scalar(255), 5);
  const cv::Mat eight = drawn_eight();
  struct Case {
    const char* what;
    const cv::Mat* pixels;
    bool side_by_side;
  };
  for (const Case& c : {Case{"slashed 0", &zero, true}, Case{"8", &eight, false}}) {
    const GlyphShape glyph = glyph_of(*c.pixels);
    ASSERT_EQ(glyph.holes, 2) << c.what;
    EXPECT_EQ(glyph.holes_side_by_side, c.side_by_side) << c.what;
    EXPECT_EQ(digit_fits('0', glyph), c.side_by_side) << c.what;
    EXPECT_TRUE(digit_fits('8', glyph)) << c.what;
  }
}

TEST(DigitGlyphs, AHeavySixsHookOrNinesTailClosedOntoItsBowlStillFitsButAnEightsCounterDoesNot) {
  // A 6: its bowl below, a hook closed onto it above around a small second hole; the 9 the
  // same upside down; an 8's upper counter is nearly as big as its lower one.
  cv::Mat six = cv::Mat::zeros(50, 32, CV_8UC1);
  cv::ellipse(six, {16, 33}, {13, 14}, 0, 0, 360, cv::Scalar(255), 6);
  cv::ellipse(six, {16, 12}, {9, 8}, 0, 0, 360, cv::Scalar(255), 6);
  cv::Mat nine;
  cv::flip(six, nine, 0);
  const cv::Mat eight = drawn_eight();
  struct Case {
    const char* what;
    const cv::Mat* pixels;
    std::string fits, not_fits;
  };
  for (const Case& c :
       {Case{"6", &six, "68", "09"}, Case{"9", &nine, "89", "06"}, Case{"8", &eight, "8", "069"}}) {
    const GlyphShape glyph = glyph_of(*c.pixels);
    ASSERT_EQ(glyph.holes, 2) << c.what;
    for (char d : c.fits) EXPECT_TRUE(digit_fits(d, glyph)) << c.what << " fits " << d;
    for (char d : c.not_fits) EXPECT_FALSE(digit_fits(d, glyph)) << c.what << " fits " << d;
  }
}

TEST(DigitGlyphs, AThreeWithAFlatTopIsToldFromAFiveThatLostTheHairlineUnderItsBar) {
  // Bar over a bowl open on the left, joined at the bar's right end by a diagonal (a flat-topped
  // 3), by a stem at its left end (a 5), or not at all (a 5 whose hairline the mask lost, with or
  // without a serif's drop of ink under its bar); each also under a ragged edge, specks of the
  // outline left on top of the bar.
  const auto drawn = [](int join, bool ragged) {
    cv::Mat pixels = cv::Mat::zeros(41, 26, CV_8UC1);
    cv::Mat below = pixels(cv::Rect(0, 1, 26, 40));
    below(cv::Rect(0, 0, 26, 6)).setTo(255);
    cv::ellipse(below, {12, 29}, {11, 9}, 0, -120, 140, cv::Scalar(255), 5);
    if (join == 1) cv::line(below, {23, 4}, {6, 19}, cv::Scalar(255), 4);
    if (join < 0) below(cv::Rect(0, 0, 5, 21)).setTo(255);
    if (join == 2) below(cv::Rect(17, 6, 7, 1)).setTo(255);  // a drop of ink under the bar
    if (!ragged) return cv::Mat(below.clone());
    pixels(cv::Rect(3, 0, 2, 1)).setTo(255);
    pixels(cv::Rect(10, 0, 6, 1)).setTo(255);
    return pixels;
  };
  struct Case {
    const char* what;
    int join;
    bool three;
  };
  for (const bool ragged : {false, true}) {
    for (const Case c : {Case{"flat-topped 3", 1, true}, Case{"5", -1, false},
                         Case{"5 without its hairline", 0, false},
                         Case{"5 without its hairline, a drop under its bar", 2, false}}) {
      const cv::Mat pixels = drawn(c.join, ragged);
      GlyphShape glyph;
      glyph.pixels = pixels;
      glyph.box = {0, 0, pixels.cols, pixels.rows};
      EXPECT_TRUE(open_below_top_right(glyph)) << c.what << (ragged ? ", ragged" : "");
      EXPECT_EQ(bar_runs_down_from_its_right(glyph), c.three)
          << c.what << (ragged ? ", ragged" : "");
    }
  }
}

TEST(DigitGlyphs, AFoursCrossbarReachesOutOfItsStemBelowItsMiddleAndNeverAOnes) {
  for (const auto& face : testing::loot_faces()) {
    if (face.held_out) continue;
    TextPainter painter(face.file);
    for (char digit : {'1', '4'}) {
      const auto glyphs = digit_glyphs(figure_of(painter, std::string(1, digit)));
      ASSERT_EQ(glyphs.size(), 1U) << face.name << " " << digit;
      EXPECT_EQ(crossbar_beside_stem(glyphs[0]), digit == '4') << face.name << " " << digit;
    }
  }
  // A 4's stem and crossbar, its thin diagonal lost, and a 1 with a flag and a foot.
  for (const bool four : {true, false}) {
    cv::Mat pixels = cv::Mat::zeros(40, 28, CV_8UC1);
    pixels(cv::Rect(14, 0, 8, 40)).setTo(255);
    if (four) {
      pixels(cv::Rect(2, 26, 26, 5)).setTo(255);
    } else {
      cv::line(pixels, {15, 2}, {5, 9}, cv::Scalar(255), 4);
      pixels(cv::Rect(6, 36, 22, 4)).setTo(255);
    }
    GlyphShape glyph;
    glyph.pixels = pixels;
    glyph.box = {0, 0, pixels.cols, pixels.rows};
    EXPECT_EQ(crossbar_beside_stem(glyph), four) << (four ? "a 4's stem" : "a 1");
  }
}

TEST(DigitGlyphs, AThreesLeftSideIsOpenAboveItsMiddleAndNeverAFives) {
  expect_only_fives([](const GlyphShape& glyph) { return !open_left_above_middle(glyph); }, '3');
  // A flat-topped 3, its bar running down to its middle, and a 5, its stem down from its bar.
  for (const bool three : {true, false}) {
    cv::Mat pixels = cv::Mat::zeros(40, 26, CV_8UC1);
    pixels(cv::Rect(0, 0, 26, 5)).setTo(255);
    if (three) {
      cv::line(pixels, {24, 2}, {10, 18}, cv::Scalar(255), 5);
    } else {
      pixels(cv::Rect(0, 0, 5, 20)).setTo(255);
    }
    cv::ellipse(pixels, {13, 28}, {11, 10}, 0, -150, 150, cv::Scalar(255), 4);
    EXPECT_EQ(open_left_above_middle(glyph_of(pixels)), three) << (three ? "3" : "5");
  }
}

TEST(DigitGlyphs, OnlyASevensStrokeLeansFarFromItsTopToItsFoot) {
  // No 1 of the corpus's faces leans so, flag and all.
  for (const auto& face : testing::loot_faces()) {
    if (face.held_out) continue;
    TextPainter painter(face.file);
    const auto glyphs = digit_glyphs(figure_of(painter, "1"));
    ASSERT_EQ(glyphs.size(), 1U) << face.name;
    EXPECT_FALSE(leans_as_a_seven(glyphs[0])) << face.name;
  }
  // Drawn: a 7's stroke without its bar; an upright 1 with a long flag; a stroke leaning back.
  struct Case {
    const char* what;
    cv::Point top;
    cv::Point foot;
    bool flag;
    bool seven;
  };
  for (const Case c : {Case{"7 without its bar", {20, 0}, {6, 39}, false, true},
                       Case{"1 with a flag", {16, 0}, {16, 39}, true, false},
                       Case{"stroke leaning back", {6, 0}, {20, 39}, false, false}}) {
    cv::Mat pixels = cv::Mat::zeros(40, 24, CV_8UC1);
    cv::line(pixels, c.top, c.foot, cv::Scalar(255), 5);
    if (c.flag) cv::line(pixels, {16, 1}, {6, 10}, cv::Scalar(255), 4);
    EXPECT_EQ(leans_as_a_seven(glyph_of(pixels)), c.seven) << c.what;
  }
}

TEST(DigitGlyphs, APaleBlockOfTheGroundWithoutAnOutlineIsNoGlyphWhileEveryDigitStays) {
  // On a dark blotchy ground and on bright grass, in every face, the figure's outlined digits
  // stay; a near-white block drawn after the figure on the grass, a glyph of the mask as it
  // stands, has the grass around it.
  const cv::Mat grounds[] = {testing::textured_ground({1600, 900}, 9, 0),
                             cv::Mat(900, 1600, CV_8UC3, cv::Scalar(60, 140, 70))};
  for (const auto& face : testing::loot_faces()) {
    if (face.held_out) continue;
    TextPainter painter(face.file);
    for (const cv::Mat& ground : grounds) {
      cv::Mat frame = ground.clone();
      const cv::Rect box = ratio_rect(default_loot_regions().at("gold"), frame.size());
      testing::draw_loot_figure(painter, frame, box, "90,678");
      const bool block = &ground == &grounds[1];
      if (block) {
        cv::rectangle(frame, {box.x + box.width * 3 / 4, box.y + box.height / 5},
                      {box.x + box.width * 3 / 4 + box.height / 2, box.y + box.height * 4 / 5},
                      cv::Scalar(235, 235, 240), cv::FILLED);
      }
      const WhiteMasks masks = white_masks(frame(box));
      ASSERT_EQ(digit_glyphs(clean_mask(masks.white)).size(), block ? 6U : 5U) << face.name;
      for (const cv::Mat* mask : {&masks.white, &masks.with_grey}) {
        const auto glyphs = digit_glyphs(clean_mask(outlined_only(*mask, masks.dark)));
        EXPECT_EQ(glyphs.size(), 5U) << face.name << (block ? ", block" : "");
      }
    }
  }
}

TEST(DigitGlyphs, ThinningOpensAHeavyDigitsSmallCountersAndLeavesTheGlyphAsItIs) {
  // Strokes so heavy that the counter is a slit two pixels wide.
  cv::Mat pixels = cv::Mat::zeros(40, 28, CV_8UC1);
  cv::rectangle(pixels, cv::Rect(0, 0, 28, 40), cv::Scalar(255), cv::FILLED);
  pixels(cv::Rect(13, 12, 2, 16)).setTo(0);
  const GlyphShape heavy = glyph_of(pixels);
  const cv::Mat before = heavy.pixels.clone();
  const GlyphShape thin = thinned(heavy);
  EXPECT_EQ(thin.box, heavy.box);
  EXPECT_LT(cv::countNonZero(thin.pixels), cv::countNonZero(heavy.pixels));
  // The slit widened by the thinning on both sides.
  EXPECT_EQ(thin.pixels.at<uchar>(20, 12), 0);
  EXPECT_EQ(thin.pixels.at<uchar>(20, 15), 0);
  EXPECT_EQ(cv::countNonZero(heavy.pixels != before), 0);
}

TEST(DigitGlyphs, TypesetPageHoldsTheGlyphsAloneBottomsAligned) {
  TextPainter painter;
  const auto glyphs = digit_glyphs(figure_of(painter, "4,096"));
  ASSERT_EQ(glyphs.size(), 4U);
  const cv::Mat page = typeset_glyphs(glyphs);
  ASSERT_EQ(page.type(), CV_8UC1);
  int ink = 0;
  int height = 0;
  for (const auto& glyph : glyphs) {
    ink += cv::countNonZero(glyph.pixels);
    height = std::max(height, glyph.box.height);
  }
  EXPECT_EQ(page.rows * page.cols - cv::countNonZero(page), ink);  // black = the glyphs' ink
  EXPECT_EQ(page.rows, height + 40);
  // A white margin all around.
  EXPECT_EQ(cv::countNonZero(page.row(0)), page.cols);
  EXPECT_EQ(cv::countNonZero(page.col(page.cols - 1)), page.rows);
}

// Glyphs that are only boxes of the given widths and heights, side by side.
std::vector<GlyphShape> boxes_of(const std::vector<cv::Size>& sizes) {
  std::vector<GlyphShape> glyphs;
  int x = 0;
  for (const cv::Size& size : sizes) {
    GlyphShape glyph;
    glyph.box = cv::Rect(x, 0, size.width, size.height);
    glyphs.push_back(glyph);
    x += size.width + 4;
  }
  return glyphs;
}

TEST(DigitGlyphs, AGlyphFarWiderThanTheOthersMayBeTwoDigitsJoined) {
  struct Case {
    const char* what;
    std::vector<cv::Size> glyphs;
    bool two;
  };
  const Case cases[] = {
      {"digits of one width", {{23, 38}, {25, 38}, {22, 38}}, false},
      {"a kerned 71 beside a 2 and a thin 1", {{23, 38}, {38, 38}, {10, 38}}, true},
      {"a wide 4 beside thin 1s only: as wide as high it is not", {{10, 38}, {30, 38}}, false},
      {"thin 1s set no measure for a glyph as wide as high", {{10, 38}, {10, 38}, {37, 38}}, true},
      {"a round 0 a little wider than a 7", {{20, 38}, {26, 38}}, false},
      {"digits beside many serif 1s, wide but narrower",
       {{33, 56}, {47, 57}, {33, 56}, {48, 56}, {47, 57}, {33, 56}, {33, 56}, {47, 55}},
       false},
      {"a lone digit", {{27, 38}}, false},
      {"a lone shape as wide as high", {{38, 38}}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wide_enough_for_two(boxes_of(c.glyphs)), c.two) << c.what;
  }
}

TEST(DigitGlyphs, TheLineOfGlyphsIsTheirMedianTopAndFoot) {
  struct Case {
    const char* what;
    std::vector<cv::Rect> boxes;
    int top;
    int foot;
  };
  const Case cases[] = {
      {"one glyph", {{0, 5, 20, 30}}, 5, 35},
      {"one glyph off the line moves nothing",
       {{0, 5, 20, 30}, {24, 6, 20, 30}, {48, 20, 20, 30}},
       6,
       36},
      {"of an even count the upper middle", {{0, 5, 20, 30}, {24, 9, 20, 30}}, 9, 39},
  };
  for (const auto& c : cases) {
    std::vector<GlyphShape> glyphs;
    for (const cv::Rect& box : c.boxes) {
      GlyphShape glyph;
      glyph.box = box;
      glyphs.push_back(glyph);
    }
    const GlyphLine line = line_of(glyphs);
    EXPECT_EQ(line.top, c.top) << c.what;
    EXPECT_EQ(line.foot, c.foot) << c.what;
  }
}

TEST(DigitClassifier, NamesRenderedDigitsAtBothDisplaySizes) {
  TextPainter painter;
  for (double share : {0.72, 0.9}) {
    std::uint32_t seed = 60;
    for (char digit = '0'; digit <= '9'; ++digit) {
      const auto glyphs = digit_glyphs(figure_of(painter, std::string(1, digit), seed++, share));
      ASSERT_EQ(glyphs.size(), 1U) << digit;
      EXPECT_EQ(classify_digit(glyphs[0]), digit) << "height share " << share;
    }
  }
}

}  // namespace
}  // namespace ravelin
