// A scripted player walks the battle road and the wall road with plain taps on the centres of
// the buttons it finds with the exported pictures, and checks what the game recorded.
#include <sstream>

#include <gtest/gtest.h>

#include "devsim/game/upgrade_list.h"
#include "tests/devsim_game/game_fixture.h"
#include "tests/devsim_game/ocr_support.h"

namespace devsim::game::testing {
namespace {

// Plays whole paths through the simulated game by tapping where exported pictures or read words
// are found on the rendered frame, then compares the recorded events with what those taps should
// have caused. Each test builds its options first, launches to the home screen and goes through
// the dialogs in order, since a button can be found only once its screen is up. The parameterised
// tests repeat both roads at two display sizes with a fixed seed, while the capacity test runs
// once on the default size. The two helpers read a list row's position and a price's colour from
// pixels, so the wall road reacts to what is drawn.
class RoadTest : public ::testing::TestWithParam<cv::Size> {
 protected:
  static GameOptions sized(int swipes = 2) {
    GameOptions o;
    o.width = GetParam().width;
    o.height = GetParam().height;
    o.seed = 31;
    o.wall_row_swipes = swipes;
    return o;
  }
};

TEST_P(RoadTest, OneBattleFromHomeBackToHome) {
  GameFixture g(sized());
  g.launch_to_home();
  g.tap_template("saldir_ana");
  g.tap_template("eslesme_bul");
  g.tap_template("saldir_rakip");
  EXPECT_EQ(g.screen(), Screen::searching);
  // The search ends by the fixture's clock, so the test moves it 0.01 past the search time; the
  // battle screen with its skip button then follows.
  g.clock().advance(g.options().search_time + 0.01);
  g.tap_template("ileri", 0.65);
  g.clock().advance(g.options().search_time + 0.01);
  const Layout& L = g.game().layout();
  // Deploy: select each troop card found by its picture, tap the left arc.
  for (const char* unit : {"askerler/barbar", "askerler/dev"}) {
    // The card stays selected between taps, so one card tap serves five drops, at heights 250,
    // 290, 330, 370 and 410 before scaling.
    g.tap_template(unit);
    for (int i = 0; i < 5; ++i) g.game().tap(L.px(220), L.px(250 + 40.0 * i));
  }
  g.tap_template("kahramanlar/okcu_kralice");
  g.game().tap(L.px(416), L.px(630));
  g.tap_template("teslim_ol", 0.62);
  g.tap_template("tamam_onay");
  g.tap_template("tamam");
  g.tap_template("eve_don");
  EXPECT_EQ(g.screen(), Screen::home);

  // The second searching and battle pair comes from skipping the first opponent; a missed or
  // doubled tap would change this list.
  EXPECT_EQ(g.screens_visited(),
            (std::vector<std::string>{"loading", "home", "match_menu", "army", "searching",
                                      "battle", "searching", "battle", "end_confirm", "result",
                                      "summary", "home"}));
  auto opponents = g.events_of("opponent");
  ASSERT_EQ(opponents.size(), 2u);
  auto begun = g.events_of("battle_begun");
  ASSERT_EQ(begun.size(), 1u);
  // Opponents are counted from 1, and the one skipped must not open a battle: the loot has to be
  // that of the second opponent, at index 1.
  EXPECT_EQ(begun[0]["opponent"], 2);
  EXPECT_EQ(begun[0]["loot"], opponents[1]["loot"]);
  auto ended = g.events_of("battle_ended");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["reason"], "surrender");
  EXPECT_EQ(ended[0]["troops_kept"], 10);
  EXPECT_EQ(ended[0]["heroes_kept"], 1);
  int drops = static_cast<int>(g.events_of("drop").size());
  // Five drops for each of the two troop cards and one for the hero make 11.
  EXPECT_EQ(drops, 11);
  for (auto& tap : g.events_of("tap")) EXPECT_NE(tap["hit"], "none") << tap.dump();
}

// Finds a word on the whole frame with Tesseract's word boxes, as a player reading the list.
std::optional<cv::Point> find_word(const cv::Mat& frame, const std::string& word) {
  // Tesseract's TSV has twelve tab-separated columns: 6 to 9 hold left, top, width and height, and
  // 11 holds the text.
  std::string tsv = run_tesseract(frame, "tsv", scratch_dir("tsv"));
  std::istringstream lines(tsv);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cols;
    std::istringstream fields(line);
    std::string f;
    while (std::getline(fields, f, '\t')) cols.push_back(f);
    // Rows without text split into fewer than twelve fields and are skipped, and the header row
    // fails the word test, so stoi sees only numbers. The match is by substring, and the first hit
    // wins.
    if (cols.size() < 12 || cols[11].find(word) == std::string::npos) continue;
    // The centre of the word's box: left 100 and width 60 give x = 130.
    return cv::Point(std::stoi(cols[6]) + std::stoi(cols[8]) / 2,
                     std::stoi(cols[7]) + std::stoi(cols[9]) / 2);
  }
  return std::nullopt;
}

int white_pixels(const cv::Mat& frame, cv::Point button) {
  cv::Mat w;
  // Intersecting with the frame keeps the window inside the image, because OpenCV throws on a
  // region that reaches past the edge.
  cv::inRange(frame(Layout::price_window(button) & cv::Rect({0, 0}, frame.size())),
              cv::Scalar(250, 250, 250), cv::Scalar(255, 255, 255), w);
  return cv::countNonZero(w);
}

TEST_P(RoadTest, WallsAddedWhileTheGoldPriceIsWhiteThenPaid) {
  GameOptions o = sized(2);
  // The spare 10 makes the balance after payment recognisable: seven walls are affordable, an
  // eighth is not, and exactly 10 must remain.
  o.resources.gold = 7 * o.wall_price_gold + 10;  // seven walls' worth
  GameFixture g(o);
  g.launch_to_home();
  g.tap_template("guclendir");
  std::optional<cv::Point> row;
  int swipes = 0;
  // The frame is read before each swipe, so the counter holds the swipes made before the row
  // appeared. After four failed readings the loop stops with no row.
  for (; swipes <= 3 && !(row = find_word(g.frame(), "Duvar")); ++swipes) {
    g.game().swipe(950, 650, 950, 350, 300);
  }
  ASSERT_TRUE(row) << "wall row not read";
  EXPECT_EQ(swipes, 2);
  g.game().tap(row->x, row->y);
  g.tap_template("daha_fazlasini_yukselt");
  cv::Point add = g.tap_template("duvar_ekle");  // 2 selected
  cv::Point gold(add.x + Layout::GOLD_PAY_OFFSET, add.y);
  while (white_pixels(g.frame(), gold) > 0) g.game().tap(add.x, add.y);
  // The dialog opens with one wall and the loop adds until no white is left in the price, so it
  // overshoots by one: 7 walls still fit the gold, 8 do not.
  EXPECT_EQ(g.game().state().walls.selected, 8) << "the eighth wall turned the price orange";
  g.tap_template("duvar_cikar");
  EXPECT_GT(white_pixels(g.frame(), gold), 20);
  g.game().tap(gold.x, gold.y);
  g.tap_template("tamam_duvar");
  EXPECT_EQ(g.screen(), Screen::home);
  auto paid = g.events_of("walls_paid");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0]["walls"], 7);
  EXPECT_EQ(paid[0]["resource"], "gold");
  EXPECT_EQ(paid[0]["price"], 7 * o.wall_price_gold);
  EXPECT_EQ(paid[0]["gold"], 10);
  // Going from 1 to 8 walls takes seven additions; the single removal then brings the count back
  // to the 7 that are paid.
  EXPECT_EQ(g.events_of("wall_added").size(), 7u);
  EXPECT_EQ(g.events_of("wall_removed").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoadTest,
                         ::testing::Values(cv::Size(1600, 900), cv::Size(1280, 720)),
                         [](const auto& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the size is joined with an x, as in 1600x900.
                           return std::to_string(param_info.param.width) + "x" +
                                  std::to_string(param_info.param.height);
                         });

TEST(WallDialogTest, PaymentOverCapacityShowsTheRedWarningAndNoConfirm) {
  GameOptions o;
  o.resources.gold = 9'000'000;
  // With 9,000,000 on hand, the expected refusal is about the storage limit and not about a lack
  // of gold.
  o.capacity.gold = 120'000;  // a storage smaller than what is on hand
  o.wall_row_swipes = 0;
  GameFixture g(o);
  g.launch_to_home();
  const Layout& L = g.game().layout();
  g.game().tap(centre_of(L.guclendir).x, centre_of(L.guclendir).y);
  int wall_row = g.game().state().wall_row;
  // The middle of the wall row, counted from the top of the unscrolled list; this holds only
  // because the options ask for zero swipes.
  int y = L.list_view.y + wall_row * L.row_height + L.row_height / 2;
  ASSERT_LT(y, L.list_view.y + L.list_view.height) << "wall row in view at the top";
  g.game().tap(L.list_view.x + 100, y);
  g.tap_template("daha_fazlasini_yukselt");
  for (int i = 0; i < 2; ++i) g.tap_template("duvar_ekle");
  cv::Point add = centre_of(L.duvar_ekle);
  g.game().tap(add.x + Layout::GOLD_PAY_OFFSET, add.y);
  EXPECT_EQ(g.screen(), Screen::wall_dialog);
  // Red lies at both ends of OpenCV's hue scale, which runs to 180 for 8-bit images, so two ranges
  // are masked and joined.
  cv::Mat hsv, lo, hi;
  cv::cvtColor(g.frame()(L.capacity_band), hsv, cv::COLOR_BGR2HSV);
  cv::inRange(hsv, cv::Scalar(0, 100, 100), cv::Scalar(10, 255, 255), lo);
  cv::inRange(hsv, cv::Scalar(170, 100, 100), cv::Scalar(180, 255, 255), hi);
  EXPECT_GE(cv::countNonZero(lo | hi), 200);
  EXPECT_LT(g.score_of("tamam_duvar"), 0.75);
  auto refused = g.events_of("wall_payment_refused");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["reason"], "capacity");
  // One wall from opening the dialog plus two additions.
  EXPECT_EQ(refused[0]["walls"], 3);
  EXPECT_TRUE(g.events_of("walls_paid").empty());
}

}  // namespace
}  // namespace devsim::game::testing
