// deploy_units over the scripted battle screen: order, lines, taps, pauses, the two troop
// distributions, heroes and their abilities, and where a stop takes effect.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"
#include "tests/battle/sleeps_match.h"

namespace ravelin::testing {
namespace {

// Spells ignore the configured drop points and go to these eleven fixed ones. The order matters
// because the tests compare the tap list element by element.
const std::vector<cv::Point> SPELL_POINTS = {{824, 217},  {945, 290}, {675, 290},  {554, 364},
                                             {1027, 365}, {447, 432}, {1093, 436}, {632, 497},
                                             {977, 523},  {737, 541}, {872, 603}};

// Twelve points, from (300, 200) to (850, 420), so a run of eight taps never wraps round. That
// tells "next point" apart from "back to the first", which a list of four cannot do for the first
// make-up taps.
std::vector<cv::Point> twelve_drop_points() {
  std::vector<cv::Point> points;
  for (int i = 0; i < 12; ++i) points.emplace_back(300 + 50 * i, 200 + 20 * i);
  return points;
}

// The drop points in the order the taps should visit them: indices into `points`.
std::vector<cv::Point> visiting(const std::vector<cv::Point>& points,
                                const std::vector<int>& indices) {
  std::vector<cv::Point> out;
  // The index is not checked, so every entry of `indices` must be below the size of `points`.
  for (int i : indices) out.push_back(points[static_cast<std::size_t>(i)]);
  return out;
}

// Indices for taps that walk the points round and round: cyclic(6, 4) gives 0, 1, 2, 3, 0, 1.
// `points` must not be 0, since it is the divisor.
std::vector<int> cyclic(int taps, int points) {
  std::vector<int> out;
  for (int i = 0; i < taps; ++i) out.push_back(i % points);
  return out;
}

class DeployTest : public BattleTest {
 protected:
  // The base fixture has already built the game, so only the screen is set here; each test then
  // adds its units before it builds the engine.
  DeployTest() { game->current_screen = screen::battle; }

  // What the game says each tap landed on, in tap order, such as "card:barbar_kral", "drop" or
  // "ability:barbar_kral". Coordinates alone cannot tell picking a hero's card from using its
  // ability, as both taps hit the same point.
  std::vector<std::string> tap_hits() const {
    std::vector<std::string> hits;
    for (const GameTap& t : game->taps()) hits.push_back(t.hit);
    return hits;
  }
};

// One unit of each kind, so the three ways of placing are seen side by side. The 9.97 s pause near
// the end is the 10 s ability wait less the 0.03 s pause that follows the hero's second drop.
TEST_F(DeployTest, WholeArmyInPlanOrderWithItsLinesTapsAndPauses) {
  game->add_unit(troop("barbar", 3));
  game->add_unit(spell("şimşek", 2));
  game->add_unit(hero("barbar_kral"));
  RavelinAdb& bot = make_engine(settings_with({"barbar"}, {"şimşek"}, {"barbar_kral"}));

  EXPECT_TRUE(bot.deploy_units());

  // The whole log is compared, so an extra or missing line fails too. Unit names appear in
  // capitals, and the i of "şimşek" becomes a plain I, not the dotted Turkish capital.
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "🛑 Savaşçılar yerleştiriliyor...",
                          "🔍 BARBAR savaşçısı aranıyor...",
                          "📦 BARBAR adedi: 3, hızlı dağıtım başlıyor...",
                          "✅ BARBAR tükendi (3 kez yerleştirildi), sıradaki birime geçiliyor.",
                          "🔍 ŞIMŞEK savaşçısı aranıyor...",
                          "✅ ŞIMŞEK 11 noktaya atıldı.",
                          "🔍 BARBAR_KRAL savaşçısı aranıyor...",
                          "✅ BARBAR_KRAL yerleştirildi (nokta1).",
                          "✅ Savaşçı dağıtımı tamamlandı!",
                          "💥 Kahraman yetenekleri kullanılıyor...",
                      }));

  // The card is tapped first to select the unit. Three troops then use only the first three of the
  // four drop points.
  std::vector<cv::Point> expected_taps = {
      game->card_centre("barbar"), {400, 300}, {500, 320}, {600, 340}, game->card_centre("şimşek")};
  expected_taps.insert(expected_taps.end(), SPELL_POINTS.begin(), SPELL_POINTS.end());
  // A hero takes four taps: its card, two drops 30 pixels apart, and the card again at the very
  // end for the ability.
  expected_taps.insert(
      expected_taps.end(),
      {game->card_centre("barbar_kral"), {416, 630}, {416, 600}, game->card_centre("barbar_kral")});
  EXPECT_EQ(device->tap_points(), expected_taps);
  EXPECT_EQ(tap_hits().back(), "ability:barbar_kral");

  EXPECT_EQ(game->deployed("barbar"), 3);
  EXPECT_EQ(game->deployed("şimşek"), 2);  // every point tapped, though two spells were all
  EXPECT_TRUE(game->hero_placed("barbar_kral"));

  // Fast taps pause 0.025 s (the scripted draw's lower end).
  EXPECT_TRUE(sleeps_match(clock->sleeps(), joined({
                                                {0.025, 0.02},
                                                repeated(0.025, 3),
                                                {0.03},
                                                {0.025, 0.02},
                                                repeated(0.025, 11),
                                                {0.05},
                                                {0.025, 0.02, 0.025, 0.06, 0.025, 0.03},
                                                {9.97, 0.025, 0.1},
                                            })));
}

// One troop whose count can be read. `drop_indices` holds every drop tap, the make-up ones
// included, and `extra` says how many of them were make-up taps.
struct FastCase {
  const char* name;
  FakeUnit unit;
  std::vector<cv::Point> points;
  std::vector<int> drop_indices;
  int extra;
  int captures;  // the card search, then one look before every batch of make-up taps
};

class FastDistribution : public DeployTest, public ::testing::WithParamInterface<FastCase> {};

// The engine taps as often as the count says, then looks at the card; while the card still shows,
// it adds three taps and looks again.
TEST_P(FastDistribution, TapsTheCountThenMakesUpInBatchesOfThreeWhileTheCardShows) {
  const FastCase& c = GetParam();
  game->add_unit(c.unit);
  EngineSettings settings = settings_with({"barbar"});
  settings.deploy_points = c.points;
  RavelinAdb& bot = make_engine(settings);

  EXPECT_TRUE(bot.deploy_units());

  std::vector<cv::Point> expected = {game->card_centre("barbar")};
  // The make-up taps carry on from the point after the last counted one. With seven troops on four
  // points the counted taps end at index 2, so the extra three go to 3, 0 and 1.
  for (const cv::Point& p : visiting(c.points, c.drop_indices)) expected.push_back(p);
  EXPECT_EQ(device->tap_points(), expected);

  // The unit's real count is also the one expected in the log, so a card shown as "x5" has to be
  // read as 5.
  const int count = c.unit.count;
  std::vector<std::string> expected_lines = {
      "🛑 Savaşçılar yerleştiriliyor...", "🔍 BARBAR savaşçısı aranıyor...",
      "📦 BARBAR adedi: " + std::to_string(count) + ", hızlı dağıtım başlıyor..."};
  // The make-up line appears only when such taps were needed, and gives their number for all
  // batches together.
  if (c.extra > 0) {
    expected_lines.push_back("➕ BARBAR için " + std::to_string(c.extra) +
                             " tamamlayıcı atış yapıldı (kayan tıklamalar telafi edildi).");
  }
  // The total covers counted and make-up taps: five counted and three extra are logged as 8.
  expected_lines.push_back("✅ BARBAR tükendi (" + std::to_string(c.drop_indices.size()) +
                           " kez yerleştirildi), sıradaki birime geçiliyor.");
  expected_lines.push_back("✅ Savaşçı dağıtımı tamamlandı!");
  EXPECT_EQ(logged(), expected_lines);
  EXPECT_EQ(device->count(AdbOp::screencap), static_cast<std::size_t>(c.captures));
}

// With three drops lost, five counted taps place two troops, one batch places the other three, and
// the next look finds the card gone: search plus two looks, 3 captures. A single lost drop still
// costs a full batch of three. The card that never runs out gets 15 batches, 45 extra taps, and no
// look after the last one, hence 16 captures rather than 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastDistribution,
    ::testing::Values(
        FastCase{"count5_twelve_points_three_lost",
                 troop("barbar", 5).losing(3),
                 twelve_drop_points(),
                 {0, 1, 2, 3, 4, 5, 6, 7},
                 3,
                 3},
        FastCase{"count7_four_points_one_lost",
                 troop("barbar", 7).losing(1),
                 four_drop_points(),
                 {0, 1, 2, 3, 0, 1, 2, 3, 0, 1},
                 3,
                 3},
        FastCase{"every_drop_taken", troop("barbar", 4), four_drop_points(), {0, 1, 2, 3}, 0, 2},
        FastCase{"count45_still_trusted", troop("barbar", 45), four_drop_points(), cyclic(45, 4), 0,
                 2},
        FastCase{"card_that_never_runs_out", troop("barbar", 5).shown_as("x5").never_running_out(),
                 four_drop_points(), cyclic(50, 4), 45, 16}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// One troop whose count is not used, either because it cannot be read or because it lies outside 1
// to 45. `safety_limit` is true when the taps end at the limit and not at the warning.
struct WatchedCase {
  const char* name;
  FakeUnit unit;
  int taps;
  bool safety_limit;
};

class WatchedDistribution : public DeployTest, public ::testing::WithParamInterface<WatchedCase> {};

// Without a usable count the engine taps and checks in turn, so no count line is logged and the
// taps come in threes.
TEST_P(WatchedDistribution, LooksForTheRedWarningAfterEveryThirdTap) {
  const WatchedCase& c = GetParam();
  game->add_unit(c.unit);
  RavelinAdb& bot = make_engine(settings_with({"barbar"}));

  EXPECT_TRUE(bot.deploy_units());

  std::vector<cv::Point> expected = {game->card_centre("barbar")};
  for (const cv::Point& p : visiting(four_drop_points(), cyclic(c.taps, 4))) expected.push_back(p);
  EXPECT_EQ(device->tap_points(), expected);
  // One capture for the card search and one after each third tap: 6 taps make 3 captures, 45 taps
  // make 16.
  EXPECT_EQ(device->count(AdbOp::screencap), static_cast<std::size_t>(1 + c.taps / 3));

  // The two endings exclude each other: a run cut off by the limit does not claim that the troop
  // ran out.
  const std::string last_troop_line =
      c.safety_limit ? "⚠️ BARBAR için güvenlik limitine ulaşıldı, devam ediliyor."
                     : "✅ BARBAR tükendi (" + std::to_string(c.taps) +
                           " kez yerleştirildi), sıradaki birime geçiliyor.";
  EXPECT_EQ(logged(), (std::vector<std::string>{"🛑 Savaşçılar yerleştiriliyor...",
                                                "🔍 BARBAR savaşçısı aranıyor...", last_troop_line,
                                                "✅ Savaşçı dağıtımı tamamlandı!"}));
}

// Five troops are gone after the fifth tap, but the next look comes only after the sixth, so six
// are sent; two troops take three taps for the same reason. A count of 46 is one above the highest
// that is relied on. With 44 troops the warning is seen at the 45th tap, where the limit also
// lies, and the warning wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchedDistribution,
    ::testing::Values(WatchedCase{"unreadable_count_warning_after_sixth_tap",
                                  troop("barbar", 5).shown_as(""), 6, false},
                      WatchedCase{"count_zero_read", troop("barbar", 2).shown_as("0"), 3, false},
                      WatchedCase{"count46_without_warning",
                                  troop("barbar", 46).shown_as("46").never_running_out(), 45, true},
                      WatchedCase{"warning_at_the_45th_tap", troop("barbar", 44).shown_as(""), 45,
                                  false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The card is absent from one capture only, so the second search finds it and deployment goes on
// as usual.
TEST_F(DeployTest, CardMissingFromTheFirstCaptureIsSearchedOnceMoreAfterAPause) {
  game->add_unit(troop("barbar", 1).hidden_for(1));
  RavelinAdb& bot = make_engine(settings_with({"barbar"}));

  EXPECT_TRUE(bot.deploy_units());

  EXPECT_EQ(game->deployed("barbar"), 1);
  // Stops the test here if there are too few pauses, before the list is indexed.
  ASSERT_GE(clock->sleeps().size(), 2U);
  EXPECT_DOUBLE_EQ(clock->sleeps()[0], 0.3);  // between the two searches
  // Index 2 comes right after the opening line and the search line, so the second search logs
  // nothing of its own.
  EXPECT_EQ(logged()[2], "📦 BARBAR adedi: 1, hızlı dağıtım başlıyor...");
}

// A missing card costs one pause and one warning line, and the deployment still counts as
// successful.
TEST_F(DeployTest, CardNotFoundTwiceIsSkippedAndTheNextUnitDeploys) {
  game->add_unit(troop("okcu", 3).off_the_bar());
  game->add_unit(troop("barbar", 1));
  RavelinAdb& bot = make_engine(settings_with({"okcu", "barbar"}));

  EXPECT_TRUE(bot.deploy_units());

  const std::vector<std::string> lines = logged();
  ASSERT_GE(lines.size(), 4U);
  EXPECT_EQ(lines[1], "🔍 OKCU savaşçısı aranıyor...");
  EXPECT_EQ(lines[2], "⚠️ OKCU bulunamadı, geçiliyor...");
  EXPECT_EQ(lines[3], "🔍 BARBAR savaşçısı aranıyor...");
  // The first tap of all is on the second unit's card, so nothing was tapped for the missing one.
  EXPECT_EQ(device->tap_points().front(), game->card_centre("barbar"));
  EXPECT_EQ(game->deployed("barbar"), 1);
  EXPECT_DOUBLE_EQ(clock->sleeps().front(), 0.3);  // the skipped unit's only pause
}

// The name decides how a unit is placed, not the list it was selected in. It gets the hero's four
// taps at the second hero position, x 1184 where the first is 416, and no count line.
TEST_F(DeployTest, UnitNamedLikeAHeroRowIsPlacedAsAHeroEvenFromTheTroopList) {
  game->add_unit(troop("koruyucu", 1));  // a card in the troop folder
  RavelinAdb& bot = make_engine(settings_with({"koruyucu"}));

  EXPECT_TRUE(bot.deploy_units());

  EXPECT_EQ(
      device->tap_points(),
      (std::vector<cv::Point>{
          game->card_centre("koruyucu"), {1184, 630}, {1184, 600}, game->card_centre("koruyucu")}));
  EXPECT_EQ(logged()[2], "✅ KORUYUCU yerleştirildi (nokta2).");
}

// Two heroes; the second one's card search takes `slow_capture` seconds of device time.
class HeroAbilityTest : public DeployTest {
 protected:
  // Sets up both heroes and runs the deployment. The capture hook moves the virtual clock once, on
  // the first capture after the first hero is placed, which is the second hero's card search.
  void deploy_with_slow_second_search(double slow_capture) {
    game->add_unit(hero("barbar_kral"));
    game->add_unit(hero("okcu_kralice"));
    game->on_capture = [this, slow_capture](const std::string&) {
      if (game->hero_placed("barbar_kral") && !slowed_) {
        slowed_ = true;
        clock->advance(slow_capture);
      }
    };
    RavelinAdb& bot = make_engine(settings_with({}, {}, {"barbar_kral", "okcu_kralice"}));
    EXPECT_TRUE(bot.deploy_units());
  }
  // When the first hero counted as placed: after its second drop tap and that tap's pause.
  double first_hero_time() const {
    // Needs at least two recorded drops; at(1) throws otherwise. The 0.025 s is the pause after a
    // fast tap, since the hero counts as placed only once that pause is over.
    std::vector<GameTap> drops;
    for (const GameTap& t : game->taps())
      if (t.hit == "drop") drops.push_back(t);
    return drops.at(1).time + 0.025;
  }
  // Keeps the delay to a single capture; without it each later capture would move the clock again
  // and spoil the expected times.
  bool slowed_ = false;
};

TEST_F(HeroAbilityTest, AbilitiesWaitUntilTenSecondsAfterTheFirstHero) {
  deploy_with_slow_second_search(4.0);

  // The time is an optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(game->ability_time("barbar_kral").has_value());
  EXPECT_NEAR(*game->ability_time("barbar_kral") - first_hero_time(), 10.0, 1e-9);
  // The one wait: 10 s less what went by since the first hero (4 s of capture and 0.215 s).
  EXPECT_NEAR(clock->sleeps()[clock->sleeps().size() - 5], 5.785, 1e-9);
  // In the order the heroes were placed, 0.1 s after each tap's own pause.
  EXPECT_NEAR(*game->ability_time("okcu_kralice") - *game->ability_time("barbar_kral"), 0.125,
              1e-9);
  // One line covers both heroes' abilities, and nothing is logged after it.
  EXPECT_EQ(logged().back(), "💥 Kahraman yetenekleri kullanılıyor...");
}

// The 11 s capture and 0.215 s of ordinary pauses add up to 11.215 s, already past the ten, so the
// abilities follow at once.
TEST_F(HeroAbilityTest, NoWaitWhenTheFirstHeroIsMoreThanTenSecondsOld) {
  deploy_with_slow_second_search(11.0);

  ASSERT_TRUE(game->ability_time("barbar_kral").has_value());
  EXPECT_NEAR(*game->ability_time("barbar_kral") - first_hero_time(), 11.215, 1e-9);
  // 0.1 s is the longest ordinary pause in this run, so a longer one would mean the engine had
  // waited for the abilities.
  for (double s : clock->sleeps()) EXPECT_LE(s, 0.1);
}

// The hero was selected but never found, so what counts is a hero actually placed. The only pause
// is the 0.3 s between the two card searches.
TEST_F(DeployTest, NoHeroPlacedMeansNoAbilityLineAndNoWait) {
  game->add_unit(hero("barbar_kral").off_the_bar());
  RavelinAdb& bot = make_engine(settings_with({}, {}, {"barbar_kral"}));

  EXPECT_TRUE(bot.deploy_units());

  EXPECT_EQ(logged().back(), "✅ Savaşçı dağıtımı tamamlandı!");
  EXPECT_TRUE(device->tap_points().empty());
  EXPECT_TRUE(sleeps_match(clock->sleeps(), {0.3}));
}

// A stop clears the run flag while the game takes the `stop_at`-th tap.
class DeployStopTest : public DeployTest {
 protected:
  // Call this after the engine is built and before deploying, since the hook uses `engine`
  // whenever a tap arrives. Comparing for equality clears the flag at one tap only.
  void stop_at_tap(std::size_t stop_at) {
    game->on_tap = [this, stop_at](const GameTap&) {
      if (game->taps().size() == stop_at) engine->running = false;
    };
  }
};

// The run flag is checked between taps, so no fourth tap follows. The count line stays the last:
// no finished line for this troop, no search for the second, no completion line.
TEST_F(DeployStopTest, StopDuringTroopTapsEndsTheDeploymentAtTheNextTap) {
  game->add_unit(troop("barbar", 10));
  game->add_unit(troop("okcu", 10));
  RavelinAdb& bot = make_engine(settings_with({"barbar", "okcu"}));
  stop_at_tap(3);  // the card, then two drops

  EXPECT_FALSE(bot.deploy_units());

  EXPECT_EQ(device->count(AdbOp::tap), 3U);
  EXPECT_EQ(logged().back(), "📦 BARBAR adedi: 10, hızlı dağıtım başlıyor...");
}

// Four of the eleven points are tapped, and the line reporting the spell as cast is not logged.
TEST_F(DeployStopTest, StopDuringSpellTapsLeavesTheRestOfThePointsUntapped) {
  game->add_unit(spell("ofke", 3));
  RavelinAdb& bot = make_engine(settings_with({}, {"ofke"}));
  stop_at_tap(5);  // the card, then four spell points

  EXPECT_FALSE(bot.deploy_units());

  EXPECT_EQ(device->count(AdbOp::tap), 5U);
  EXPECT_EQ(logged().back(), "🔍 OFKE savaşçısı aranıyor...");
}

// The flag is checked inside a batch too: the third tap of the batch is dropped. The two captures
// are the card search and the look that started the batch; no further look follows.
TEST_F(DeployStopTest, StopBetweenMakeUpTapsEndsBeforeTheNextOne) {
  game->add_unit(troop("barbar", 2).shown_as("2").never_running_out());
  RavelinAdb& bot = make_engine(settings_with({"barbar"}));
  stop_at_tap(5);  // the card, two counted drops, two make-up taps

  EXPECT_FALSE(bot.deploy_units());

  EXPECT_EQ(device->count(AdbOp::tap), 5U);
  EXPECT_EQ(device->count(AdbOp::screencap), 2U);
}

// Unlike troops and spells, hero placement does not break off at a stop. Both heroes are placed
// and the completion line is logged, yet the result is false and no ability tap follows.
TEST_F(DeployStopTest, StopWhileHeroesArePlacedHoldsBackOnlyTheAbilities) {
  game->add_unit(hero("barbar_kral"));
  game->add_unit(hero("kraliyet_sampiyonu"));
  RavelinAdb& bot = make_engine(settings_with({}, {}, {"barbar_kral", "kraliyet_sampiyonu"}));
  stop_at_tap(2);  // the first hero's first drop

  EXPECT_FALSE(bot.deploy_units());

  EXPECT_EQ(tap_hits(), (std::vector<std::string>{"card:barbar_kral", "drop", "drop",
                                                  "card:kraliyet_sampiyonu", "drop", "drop"}));
  EXPECT_TRUE(game->hero_placed("kraliyet_sampiyonu"));
  const std::vector<std::string> lines = logged();
  EXPECT_EQ(lines[lines.size() - 2], "✅ KRALIYET_SAMPIYONU yerleştirildi (nokta2).");
  EXPECT_EQ(lines.back(), "✅ Savaşçı dağıtımı tamamlandı!");
  // Ordinary pauses are far below 1 s and the ability wait would be close to 10 s, so this bound
  // tells them apart.
  for (double s : clock->sleeps()) EXPECT_LT(s, 1.0);  // no wait for the abilities either
}

}  // namespace
}  // namespace ravelin::testing
