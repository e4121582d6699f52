// Battle rules seen through taps: selecting cards, drops that count, drops the game refuses
// with its red warning, lost drops, hero abilities and the end of the fight.
#include <gtest/gtest.h>

#include "devsim/game/battle.h"
#include "tests/devsim_game/game_fixture.h"

namespace devsim::game::testing {
namespace {

// Gives a unit's position in the catalogue. The same index picks its card box in the layout and
// its entry in the battle state, so all three must keep one order. An unknown name throws instead
// of returning a usable index.
int card_index(const std::string& name) {
  const auto& units = unit_catalog();
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].name == name) return static_cast<int>(i);
  }
  throw std::out_of_range(name);
}

// Brings a game to the first opponent's preview by plain taps on the buttons' centres.
class BattleTest : public ::testing::Test {
 protected:
  explicit BattleTest(GameOptions o = {}) : g(o) {}
  // Ends on the opponent preview, where no unit has been dropped yet. The search takes game time,
  // so the manual clock is moved just past it. A failed assertion here keeps the test body from
  // running.
  void SetUp() override {
    g.launch_to_home();
    const Layout& L = g.game().layout();
    g.game().tap(centre_of(L.saldir_ana).x, centre_of(L.saldir_ana).y);
    g.game().tap(centre_of(L.eslesme_bul).x, centre_of(L.eslesme_bul).y);
    g.game().tap(centre_of(L.saldir_rakip).x, centre_of(L.saldir_rakip).y);
    g.clock().advance(g.options().search_time + 0.01);
    ASSERT_EQ(g.screen(), Screen::battle);
  }
  void tap(cv::Point p) { g.game().tap(p.x, p.y); }
  void select(const std::string& unit) { tap(centre_of(L().card(card_index(unit)))); }
  const Layout& L() { return g.game().layout(); }
  CardState card(const std::string& unit) {
    return g.game().state().battle->cards[static_cast<std::size_t>(card_index(unit))];
  }
  // Red pixels in the battle's warning band.
  int warning_red_pixels() {
    cv::Mat f = g.frame(), hsv, lo, hi;
    // OpenCV's 8-bit hue runs from 0 to 180 and red sits at both ends, so two ranges are counted
    // together. The floors of 120 on saturation and value leave out pale and dark pixels.
    cv::cvtColor(f(L().ratio_box(0.2, 0.22, 0.8, 0.34)), hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, cv::Scalar(0, 120, 120), cv::Scalar(10, 255, 255), lo);
    cv::inRange(hsv, cv::Scalar(170, 120, 120), cv::Scalar(180, 255, 255), hi);
    return cv::countNonZero(lo | hi);
  }
  const cv::Point field{300, 520};  // left of the red area, above the card bar
  GameFixture g;
};

TEST_F(BattleTest, KeptDropsLowerTheStackAndBeginTheBattleOnce) {
  select("dev");
  for (int i = 0; i < 3; ++i) tap(field);
  // The dev stack starts at 8, so three kept drops leave 5.
  EXPECT_EQ(card("dev").left, 5);
  auto drops = g.events_of("drop");
  ASSERT_EQ(drops.size(), 3u);
  EXPECT_EQ(drops[2]["unit"], "dev");
  EXPECT_EQ(drops[2]["kept"], true);
  EXPECT_EQ(drops[2]["left"], 5);
  EXPECT_EQ(g.events_of("battle_begun").size(), 1u);
  EXPECT_EQ(g.events_of("battle_begun")[0]["loot"]["gold"],
            g.events_of("opponent")[0]["loot"]["gold"]);
}

TEST_F(BattleTest, UsedUpCardTurnsGreyAndWarnsForAboutASecond) {
  select("şifacı");
  cv::Mat templ = load_template(1600, 900, "askerler/şifacı");
  // The şifacı stack holds three, so these taps empty it without a refusal; the next tap is the
  // first one refused.
  for (int i = 0; i < 3; ++i) tap(field);
  EXPECT_EQ(card("şifacı").left, 0);
  EXPECT_LT(best_match(g.frame(), templ).score, 0.75) << "a grey card is not found";
  EXPECT_EQ(warning_red_pixels(), 0);
  tap(field);
  auto refused = g.events_of("drop_refused");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["reason"], "used_up");
  EXPECT_EQ(refused[0]["warning"], USED_UP_WARNING);
  EXPECT_GT(warning_red_pixels(), 200);
  g.clock().advance(g.options().warning_time + 0.01);
  EXPECT_EQ(warning_red_pixels(), 0);
}

TEST_F(BattleTest, RedAreaRefusesTroopsAndHeroesButNotSpells) {
  const cv::Point red_centre = L().red_area_centre;
  select("barbar");
  tap(red_centre);
  select("barbar_kral");
  tap(red_centre);
  // The spell goes to the very point that refused the troop and the hero. Three taps with only two
  // refusals show that it was accepted.
  select("yildirim");
  tap(red_centre);
  auto refused = g.events_of("drop_refused");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0]["reason"], "red_area");
  EXPECT_EQ(refused[1]["unit"], "barbar_kral");
  EXPECT_EQ(refused[0]["warning"], RED_AREA_WARNING);
  EXPECT_EQ(card("barbar").left, 40);
  EXPECT_EQ(card("yildirim").left, 2);
  EXPECT_GT(warning_red_pixels(), 200);
}

TEST_F(BattleTest, HeroCardFiresTheAbilityOnceAfterDeployment) {
  select("barbar_kral");
  tap(field);
  EXPECT_TRUE(card("barbar_kral").deployed);
  cv::Mat templ = load_template(1600, 900, "kahramanlar/barbar_kral");
  EXPECT_GE(best_match(g.frame(), templ).score, 0.75) << "the card stays for the ability";
  // With the hero down, a tap on the field is still treated as a drop and refused; it doesn't fire
  // the ability. That takes a tap on the card, as the next step does.
  tap(field + cv::Point(0, -30));  // a second drop tap: nothing left to drop
  EXPECT_EQ(g.events_of("drop_refused").size(), 1u);
  select("barbar_kral");
  // The second tap on the card must add no further event, because the ability works once per
  // battle.
  select("barbar_kral");
  auto abilities = g.events_of("hero_ability");
  ASSERT_EQ(abilities.size(), 1u);
  EXPECT_EQ(abilities[0]["unit"], "barbar_kral");
  EXPECT_LT(best_match(g.frame(), templ).score, 0.75) << "ability spent: grey";
}

TEST_F(BattleTest, NextOpponentBringsNewLootAndEndButtonChangesWithTheFight) {
  EXPECT_GE(g.score_of("ileri"), 0.65);
  EXPECT_GE(g.score_of("savasi_bitir"), 0.55);
  // Skipping starts a new search, so the clock must pass the search time again before the next
  // preview is up.
  tap(centre_of(L().ileri));
  g.clock().advance(g.options().search_time + 0.01);
  ASSERT_EQ(g.screen(), Screen::battle);
  auto opponents = g.events_of("opponent");
  ASSERT_EQ(opponents.size(), 2u);
  EXPECT_EQ(opponents[1]["index"], 2);
  EXPECT_NE(opponents[0]["loot"], opponents[1]["loot"]);

  select("barbar");
  tap(field);
  EXPECT_LT(g.score_of("ileri"), 0.65) << "no skipping once units are down";
  EXPECT_GE(g.score_of("teslim_ol"), 0.62);
  EXPECT_LT(g.score_of("savasi_bitir"), 0.55);
  // One barbar of 40 is already down, so 41 taps use up the other 39 and the last two find an
  // empty stack. The offsets walk up from y 520 to y 330 in steps of 10, then start over.
  for (int i = 0; i < 41; ++i) tap(field + cv::Point(0, -(i % 20) * 10));
  select("okcu");
  for (int i = 0; i < 10; ++i) tap(field);
  // Half the base destroyed earns the star that brings the end button's picture back.
  EXPECT_GE(g.game().state().battle->destruction(), 50.0);
  EXPECT_GE(g.score_of("savasi_bitir"), 0.55) << "a star earned";
}

TEST_F(BattleTest, BattleEndsByItselfWhenTheTimeRunsOut) {
  select("barbar");
  tap(field);
  g.clock().advance(g.options().battle_time + 0.5);
  EXPECT_EQ(g.screen(), Screen::result);
  auto ended = g.events_of("battle_ended");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["reason"], "timeout");
  EXPECT_EQ(ended[0]["troops_kept"], 1);
}

class LossyBattleTest : public BattleTest {
 protected:
  // Static because it supplies the base class's constructor argument, before any part of this
  // object exists. The fixed seed makes the same drops get lost on every run.
  static GameOptions lossy() {
    GameOptions o;
    o.drop_loss = 0.3;
    o.seed = 77;
    return o;
  }
  LossyBattleTest() : BattleTest(lossy()) {}
};

TEST_F(LossyBattleTest, ConfiguredShareOfDropsIsLostWithoutLoweringTheStack) {
  select("barbar");
  int taps = 0;
  // The cap of 200 ends the loop even if the stack never empties. At a loss of 0.3, 40 units need
  // about 40 / 0.7 = 57 taps, so some 17 are lost; the bounds of 5 and 40 below leave wide room
  // around that.
  while (card("barbar").left > 0 && taps < 200) {
    tap(field);
    ++taps;
  }
  auto drops = g.events_of("drop");
  int lost = 0;
  for (auto& d : drops) lost += d["kept"] == false;
  EXPECT_EQ(static_cast<int>(drops.size()) - lost, 40) << "every kept drop took one unit";
  // Lost drops are logged like kept ones. The loop stops as soon as the stack is empty, so no tap
  // is refused and each has its own drop event.
  EXPECT_EQ(taps, static_cast<int>(drops.size()));
  EXPECT_GT(lost, 5);
  EXPECT_LT(lost, 40);
  auto state = g.game().state();
  EXPECT_EQ(state.battle->drops_lost, lost);
}

}  // namespace
}  // namespace devsim::game::testing
