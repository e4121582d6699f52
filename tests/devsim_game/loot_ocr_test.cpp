// The loot on an opponent preview reads back, with a plain OCR preparation, as the figures the
// game says it showed: the lettering is readable, on every ground and spacing the seed picks.
#include <gtest/gtest.h>

#include "devsim/game/battle.h"
#include "devsim/game/loot_lettering.h"
#include "devsim/game/opponents.h"
#include "tests/devsim_game/game_fixture.h"
#include "tests/devsim_game/ocr_support.h"

namespace devsim::game::testing {
namespace {

// 999 and 1000 lie on either side of the first separator, and 100000 checks that zeros inside a
// group are kept. The thin space takes three bytes in UTF-8, so the separator has to be a string
// and not a single char.
TEST(LootLetteringTest, GroupsThousands) {
  const std::pair<long long, const char*> cases[] = {
      {0, "0"},           {57, "57"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
      {100000, "100,000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(group_thousands(value, ","), text);
  EXPECT_EQ(group_thousands(4515407, "\u2009"), "4\u2009515\u2009407");
}

TEST(LootLetteringTest, SeedVariesSeparatorSpacingAndGround) {
  // Sets keep distinct values only, so their sizes tell how much twenty opponents of one seed
  // differ: both separators, at least three spacings and a different ground for each opponent.
  std::set<bool> separators;
  std::set<int> trackings;
  std::set<std::uint64_t> grounds;
  for (int i = 1; i <= 20; ++i) {
    Opponent o = make_opponent(99, i);
    separators.insert(o.lettering.comma);
    trackings.insert(o.lettering.tracking);
    grounds.insert(o.lettering.ground_seed);
    // Building the same opponent again from seed and index must give the same loot, or a run could
    // not be reproduced.
    EXPECT_EQ(o.loot.gold, make_opponent(99, i).loot.gold) << "repeatable";
  }
  EXPECT_EQ(separators.size(), 2u);
  EXPECT_GE(trackings.size(), 3u);
  EXPECT_EQ(grounds.size(), 20u);
}

// The parameter is the display size, so the lettering is checked at each scale listed at the end.
class LootOcrTest : public ::testing::TestWithParam<cv::Size> {};

TEST_P(LootOcrTest, PreviewFiguresReadBackAsTheGroundTruth) {
  const cv::Size size = GetParam();
  Renderer renderer{Layout(size.width, size.height)};
  auto dir = scratch_dir("ocr");
  // Three seeds with three opponents each make nine previews, and three boxes on each give the 27
  // readings expected below. `commas` counts previews, so a value strictly between 0 and 9 means
  // both separators were drawn.
  int checked = 0, commas = 0;
  for (std::uint64_t seed : {3u, 11u, 2024u}) {
    for (int index = 1; index <= 3; ++index) {
      GameState s;
      s.screen = Screen::battle;
      s.running = true;
      s.battle_time = 180;
      s.battle = start_battle(make_opponent(seed, index));
      const Resources& loot = s.battle->opponent.loot;
      commas += s.battle->opponent.lettering.comma;
      cv::Mat frame = renderer.render(s, 0);
      const long long truth[] = {loot.gold, loot.elixir, loot.dark};
      for (int box = 0; box < 3; ++box) {
        cv::Mat crop = frame(renderer.layout().loot_box(box));
        // Page mode 7 treats the crop as one line of text, and the whitelist limits the answer to
        // digits. A separator misread as a digit would therefore lengthen the number and fail the
        // comparison.
        std::string text = run_tesseract(prepare_white_text(crop),
                                         "--psm 7 -c tessedit_char_whitelist=0123456789", dir);
        EXPECT_EQ(digits_only(text), std::to_string(truth[box]))
            << "seed " << seed << " opponent " << index << " box " << box << " read '" << text
            << "'";
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 27);
  EXPECT_GT(commas, 0);
  EXPECT_LT(commas, 9) << "both separators are exercised";
}

TEST_P(LootOcrTest, GroundHasNoNearWhitePixels) {
  // Only the lettering passes a white mask (low saturation, high value).
  const cv::Size size = GetParam();
  Renderer renderer{Layout(size.width, size.height)};
  GameState s;
  s.screen = Screen::battle;
  s.running = true;
  s.battle = start_battle(make_opponent(5, 1));
  // Zero loot keeps the lettering to one character per box, which leaves the rest of the box free
  // to measure.
  s.battle->opponent.loot = {0, 0, 0};
  cv::Mat frame = renderer.render(s, 0);
  const Layout& L = renderer.layout();
  // Past the single "0" of each box, the box is ground only.
  for (int box = 0; box < 3; ++box) {
    cv::Rect r = L.loot_box(box);
    // For a box 300 pixels wide this skips the first 100 and measures the other 200.
    cv::Rect ground(r.x + r.width / 3, r.y, r.width * 2 / 3, r.height);
    cv::Mat hsv, white;
    cv::cvtColor(frame(ground), hsv, cv::COLOR_BGR2HSV);
    // Any hue passes; saturation up to 60 and value from 180 make a pixel near white. Fewer than
    // ten such pixels are tolerated in each box.
    cv::inRange(hsv, cv::Scalar(0, 0, 180), cv::Scalar(180, 60, 255), white);
    EXPECT_LT(cv::countNonZero(white), 10) << "box " << box;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LootOcrTest,
                         ::testing::Values(cv::Size(1600, 900), cv::Size(1280, 720)),
                         [](const auto& param_info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, hence "1600x900" with a plain x.
                           return std::to_string(param_info.param.width) + "x" +
                                  std::to_string(param_info.param.height);
                         });

}  // namespace
}  // namespace devsim::game::testing
