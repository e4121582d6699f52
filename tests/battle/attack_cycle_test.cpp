// attack_cycle over the scripted game: the whole road of one battle, the searches and what
// happens when their attempts run out, the loot step, the countdown, the end screens, stops
// and errors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"
#include "tests/battle/sleeps_match.h"

namespace ravelin::testing {
namespace {

// Runs attack_cycle against a scripted game, device, clock and random source, then compares what
// the engine logged, tapped, slept and counted with exact expectations. A test sets up the script
// (hidden buttons, opponents, hooks that clear the run flag or throw), builds the engine with
// make_engine, runs a cycle and reads the records. The step lines below double as markers: block()
// cuts the log at them, so they must match the engine's text to the letter. The fixture holds the
// counters that the hooks use. The stop tests share a helper that runs the cycle itself, so their
// hooks must be in place before it is called.
const std::string BANNER(40, '=');
const std::string START = "🎯 Yeni savaş döngüsü başlatılıyor...";
const std::string STEP_1 = "📍 ADIM 1: Ana ekran SALDIR! butonu aranıyor...";
const std::string STEP_2 = "📍 ADIM 2: Eşleşme Bul butonu aranıyor...";
const std::string STEP_3A = "📍 ADIM 3a: Ordu ekranı SALDIR! butonu aranıyor...";
const std::string STEP_3B = "📍 ADIM 3b: Rakip önizleme - Ganimet kontrolü...";
const std::string STEP_5 = "📍 ADIM 5: Savaş sonu ekranı...";
const std::string REJECTED = "⏭️ Ganimet uygun değil! İLERİ aranıyor...";

// A smaller screen than the game's usual one keeps the many full-frame searches cheap.
class CycleTest : public BattleTest {
 protected:
  // Against the 500,000 gold threshold of cycle_settings, POOR (100,000) is skipped and RICH
  // (600,000) is accepted, so the default script covers one rejection and one acceptance. Two
  // units keep the deployment to two drops.
  CycleTest() : BattleTest({800, 450}) {
    game->add_unit(troop("barbar", 2));
    game->opponents = {POOR, RICH};
  }

  // Equal bounds fix the battle time: 25 and 25 give a countdown of 25, 15 and 5. Tests that are
  // not about the countdown pass 0, 0, which leaves it without a single round. A minimum above the
  // maximum leads to the error path.
  static EngineSettings cycle_settings(int min_battle = 25, int max_battle = 25) {
    EngineSettings s = settings_with({"barbar"});
    s.gold_threshold = 500000;
    s.min_battle_time = min_battle;
    s.max_battle_time = max_battle;
    return s;
  }

  // Lists what the taps landed on, in order and with repeats, so two units put down show up as two
  // "drop" entries.
  std::vector<std::string> tap_hits() const {
    std::vector<std::string> hits;
    for (const GameTap& t : game->taps()) hits.push_back(t.hit);
    return hits;
  }
  // The logged lines from `first` up to, not including, `end` (or to the end).
  std::vector<std::string> block(const std::string& first, const std::string& end = "") {
    std::vector<std::string> out;
    for (const std::string& line : logged_from(first)) {
      // A cycle that ends early never logs `end`, so the block then runs to the last line and
      // includes the failure message. That lets one call serve both the found and the not-found
      // cases.
      if (!end.empty() && line == end) break;
      out.push_back(line);
    }
    return out;
  }
  // Counts battle-screen captures inside a capture hook. GoogleTest builds a new fixture for each
  // test, so it starts from 0 every time.
  int battle_captures_ = 0;
  // The pauses after the first one of `length`.
  std::vector<double> sleeps_after(double length) {
    // Both iterators of the returned range must come from one vector, so the pauses are kept in a
    // local first.
    const std::vector<double> all = clock->sleeps();
    // Only the first match counts. The full cycle pauses 1.2 s in step 2 and again in step 3a, so
    // sleeps_after(1.2) starts at step 3a and still contains the second 1.2. The small tolerance
    // absorbs floating-point rounding.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (std::abs(all[i] - length) < 1e-12)
        return {all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end()};
    // When no pause has that length the result is empty, just as when the match is the last pause.
    return {};
  }
};

// Pins the complete log, tap order, totals and pauses of one battle, so a new log line or an extra
// pause anywhere in the cycle shows up here. The logged deployment time of 0.1 agrees with its
// pauses: 0.025 + 0.02 + 0.025 + 0.025 + 0.03 = 0.125 s, shown with one decimal.
TEST_F(CycleTest, OneBattleFromHomeBackHome) {
  RavelinAdb& bot = make_engine(cycle_settings());

  EXPECT_TRUE(bot.attack_cycle());

  EXPECT_EQ(logged(), (std::vector<std::string>{
                          BANNER,
                          START,
                          BANNER,
                          STEP_1,
                          "✅ Ana SALDIR! bulundu, tıklanıyor...",
                          STEP_2,
                          "✅ Eşleşme Bul bulundu! (Deneme 1)",
                          STEP_3A,
                          "✅ SALDIR! bulundu, tıklanıyor... (Deneme 1)",
                          STEP_3B,
                          "🔎 Rakip ganimeti: 100,000 altın | 50,000 iksir | 0 karanlık",
                          REJECTED,
                          "🔎 Rakip ganimeti: 600,000 altın | 200,000 iksir | 3,000 karanlık",
                          "✅ Ganimet uygun! (Deneme 2)",
                          "🛑 Savaşçılar yerleştiriliyor...",
                          "🔍 BARBAR savaşçısı aranıyor...",
                          "📦 BARBAR adedi: 2, hızlı dağıtım başlıyor...",
                          "✅ BARBAR tükendi (2 kez yerleştirildi), sıradaki birime geçiliyor.",
                          "✅ Savaşçı dağıtımı tamamlandı!",
                          "⏱️ Asker dağıtımı 0.1 saniye sürdü.",
                          "⚔️ Dağıtım bitti, 25 saniye bekleniyor...",
                          "⏳ Kalan süre: 25 saniye",
                          "⏳ Kalan süre: 15 saniye",
                          "⏳ Kalan süre: 5 saniye",
                          STEP_5,
                          "⏹ Savaşı Bitir tıklandı",
                          "✅ Bitirme onayı tıklandı",
                          "✅ Tamam tıklandı",
                          "🏠 Eve Dön tıklandı",
                          "✅ Savaş #1 tamamlandı!",
                      }));

  EXPECT_EQ(tap_hits(), (std::vector<std::string>{
                            "saldir_ana", "eslesme_bul", "saldir_rakip", "ileri", "card:barbar",
                            "drop", "drop", "savasi_bitir", "tamam_onay", "tamam", "eve_don"}));
  // Checks the actual coordinates sent to the device, where the list above only checks which
  // button the game says was hit.
  EXPECT_EQ(device->tap_points().front(), game->button_centre("saldir_ana"));
  EXPECT_EQ(game->current_screen, screen::home);
  EXPECT_EQ(game->deployed("barbar"), 2);

  EXPECT_EQ(bot.battle_count, 1);
  EXPECT_EQ(bot.total_gold, 600000);  // only the accepted opponent counts
  EXPECT_EQ(bot.total_elixir, 200000);
  EXPECT_EQ(bot.total_dark, 3000);

  // Normal taps pause 0.1 s, fast ones 0.025 s (the scripted draw's lower end).
  EXPECT_TRUE(sleeps_match(clock->sleeps(), {
                                                0.1,   0.6,                        // step 1
                                                0.5,   0.1,   1.2,                 // step 2
                                                0.5,   0.1,   1.2,                 // step 3a
                                                0.6,   0.025, 0.5,   0.6,          // step 3b
                                                0.025, 0.02,  0.025, 0.025, 0.03,  // deployment
                                                0.8,   10,    10,    5,            // battle
                                                0.1,   0.4,   0.1,   0.5,   0.1,  0.5, 0.1, 0.5,
                                            }));
}

TEST_F(CycleTest, GameThatCannotBeStartedEndsTheCycleAfterTheBanner) {
  RavelinAdb& bot = make_engine(cycle_settings());
  game->app_running = false;
  // Far more launches than the engine is willing to make, so the game never comes up.
  game->launches_until_running = 99;

  EXPECT_FALSE(bot.attack_cycle());

  const std::vector<std::string> lines = logged();
  ASSERT_GE(lines.size(), 3U);
  // Only the first three lines and the last are compared, since the lines between them belong to
  // the start attempts and are not the subject here.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{BANNER, START, BANNER}));
  EXPECT_EQ(lines.back(), "❌ Clash of Clans açılamadı.");  // the game watch's own last line
  // No capture at all means that the game is checked before step 1 looks at the screen.
  EXPECT_EQ(device->count(AdbOp::screencap), 0U);
}

TEST_F(CycleTest, HomeAttackButtonGetsOneLookOnly) {
  RavelinAdb& bot = make_engine(cycle_settings());
  // One miss is enough: a second look would find the button and the cycle would go on, so the
  // failure below proves that step 1 does not poll.
  game->hidden_captures["saldir_ana"] = 1;

  EXPECT_FALSE(bot.attack_cycle());

  EXPECT_EQ(block(STEP_1), (std::vector<std::string>{STEP_1, "❌ Ana SALDIR! bulunamadı!"}));
  EXPECT_EQ(device->count(AdbOp::screencap), 1U);
  EXPECT_TRUE(clock->sleeps().empty());
}

// `lines` holds the step line, one line per missed attempt and the closing result, and the test
// derives the capture count from its length. `name` becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
struct SearchCase {
  const char* name;
  const char* button;
  int hidden;  // captures that miss it
  std::vector<std::string> lines;
  // Also the expected return value of attack_cycle: a search that runs out of attempts makes it
  // false.
  bool reaches_battle;
};

class ButtonSearch : public CycleTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ButtonSearch, PollsHalfASecondApartUntilFoundOrOutOfAttempts) {
  const SearchCase& c = GetParam();
  RavelinAdb& bot = make_engine(cycle_settings(0, 0));
  game->hidden_captures[c.button] = c.hidden;

  EXPECT_EQ(bot.attack_cycle(), c.reaches_battle);

  const std::string& first = c.lines.front();
  // The next step's line ends the block. It is missing from the log when the search fails, and the
  // block then runs to the end of the log.
  const std::string end = first == STEP_2 ? STEP_3A : STEP_3B;
  EXPECT_EQ(block(first, end), c.lines);
  const std::string screen_name = first == STEP_2 ? screen::match : screen::army;
  std::size_t captures = 0;
  // Counts only captures taken on the searched screen, so those of the other steps do not blur the
  // number.
  for (const std::string& s : game->screens_captured()) captures += s == screen_name ? 1U : 0U;
  // This is the number of misses, and a successful search needs one capture more. With 6 hidden
  // captures there are 8 lines, so 6 misses and 7 captures; with the button never shown, 42 lines
  // give 40 misses and 40 captures.
  const std::size_t attempts = c.lines.size() - 2;  // besides the step line and the last one
  EXPECT_EQ(captures, c.reaches_battle ? attempts + 1 : attempts);
}

// The limits are 40 looks for the match button and 60 for the army's attack button. Hiding 59
// captures tests the last permitted look, while 1000 lies beyond both limits. numbered(text, 6,
// 40) stands for the lines ending in (1/40) to (6/40).
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonSearch,
    ::testing::Values(SearchCase{"search_button_at_seventh_attempt", "eslesme_bul", 6,
                                 concat({{STEP_2},
                                         numbered("⏳ Eşleşme Bul aranıyor... ", 6, 40),
                                         {"✅ Eşleşme Bul bulundu! (Deneme 7)"}}),
                                 true},
                      SearchCase{"search_button_never", "eslesme_bul", 1000,
                                 concat({{STEP_2},
                                         numbered("⏳ Eşleşme Bul aranıyor... ", 40, 40),
                                         {"❌ Eşleşme Bul bulunamadı!"}}),
                                 false},
                      SearchCase{"army_attack_at_last_attempt", "saldir_rakip", 59,
                                 concat({{STEP_3A},
                                         numbered("⏳ Saldır butonu aranıyor... ", 59, 60),
                                         {"✅ SALDIR! bulundu, tıklanıyor... (Deneme 60)"}}),
                                 true},
                      SearchCase{"army_attack_never", "saldir_rakip", 1000,
                                 concat({{STEP_3A},
                                         numbered("⏳ Saldır butonu aranıyor... ", 60, 60),
                                         {"❌ SALDIR! butonu bulunamadı!"}}),
                                 false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The single scripted opponent is met at all forty attempts. The fortieth rejection still taps the
// next button, hence forty taps, and only then does the step give up.
TEST_F(CycleTest, FortyRejectedOpponentsSkipTheBattleAndAddNothing) {
  game->opponents = {POOR};
  RavelinAdb& bot = make_engine(cycle_settings());

  EXPECT_FALSE(bot.attack_cycle());

  std::vector<std::string> expected = {STEP_3B};
  for (int n = 1; n <= 40; ++n) {
    expected.push_back("🔎 Rakip ganimeti: 100,000 altın | 50,000 iksir | 0 karanlık");
    expected.push_back(REJECTED);
  }
  expected.push_back("❌ Uygun ganimetli rakip bulunamadı, savaş atlanıyor!");
  EXPECT_EQ(block(STEP_3B), expected);
  EXPECT_EQ(game->tap_points("ileri").size(), 40U);
  EXPECT_EQ(bot.total_gold + bot.total_elixir + bot.total_dark, 0);
  EXPECT_EQ(game->current_screen, screen::battle);  // left where the search ended
  // After step 2's 1.2 s come the three pauses of step 3a, then 0.6, 0.025 and 0.5 for each
  // rejection: 3 + 40 * 3 = 123 pauses, with nothing after the last one.
  EXPECT_TRUE(
      sleeps_match(sleeps_after(1.2) /* step 2 */, joined({{0.5, 0.1, 1.2}, [] {
                                                             std::vector<double> v;
                                                             for (int n = 0; n < 40; ++n)
                                                               v.insert(v.end(), {0.6, 0.025, 0.5});
                                                             return v;
                                                           }()})));
}

TEST_F(CycleTest, MissingNextButtonIsReportedAndTheSameOpponentReadAgain) {
  // Each of the two misses uses up one of the forty attempts. Attempts 1 and 2 miss the button,
  // attempt 3 taps it, and attempt 4 reads the next opponent, which is why acceptance is logged as
  // number 4.
  game->hidden_captures["ileri"] = 2;
  RavelinAdb& bot = make_engine(cycle_settings(0, 0));

  EXPECT_TRUE(bot.attack_cycle());

  const std::string poor = "🔎 Rakip ganimeti: 100,000 altın | 50,000 iksir | 0 karanlık";
  EXPECT_EQ(block(STEP_3B, "🛑 Savaşçılar yerleştiriliyor..."),
            (std::vector<std::string>{
                STEP_3B, poor, REJECTED, "⚠️ İLERİ butonu bulunamadı! (1/40)", poor,
                REJECTED, "⚠️ İLERİ butonu bulunamadı! (2/40)", poor, REJECTED,
                "🔎 Rakip ganimeti: 600,000 altın | 200,000 iksir | 3,000 karanlık",
                "✅ Ganimet uygun! (Deneme 4)"}));
}

TEST_F(CycleTest, WithoutThresholdsTheFirstOpponentIsTakenAndAddedWhateverItHolds) {
  game->opponents = {Loot{0, 0, 0}};
  EngineSettings settings = cycle_settings(0, 0);
  // With a gold threshold of 0, an opponent holding nothing passes the loot check.
  settings.gold_threshold = 0;
  RavelinAdb& bot = make_engine(settings);
  // A total that is not zero tells adding from overwriting: 5 + 0 stays 5, while an assignment
  // would leave 0.
  bot.total_gold = 5;

  EXPECT_TRUE(bot.attack_cycle());

  EXPECT_EQ(block(STEP_3B, "🛑 Savaşçılar yerleştiriliyor..."),
            (std::vector<std::string>{STEP_3B, "🔎 Rakip ganimeti: 0 altın | 0 iksir | 0 karanlık",
                                      "✅ Ganimet uygun! (Deneme 1)"}));
  EXPECT_EQ(bot.total_gold, 5);
}

// `drawn` is what the scripted random source returns for the range min_time to max_time. `lines`
// starts with the announcement of that number, and `waits` has one pause for each remaining-time
// line after it.
struct CountdownCase {
  const char* name;
  int min_time;
  int max_time;
  int drawn;
  std::vector<std::string> lines;
  std::vector<double> waits;
};

class Countdown : public CycleTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(Countdown, WaitsTheDrawnTimeInTenSecondSteps) {
  const CountdownCase& c = GetParam();
  random->push_int(c.drawn);
  RavelinAdb& bot = make_engine(cycle_settings(c.min_time, c.max_time));

  EXPECT_TRUE(bot.attack_cycle());

  // back() on an empty list is undefined, so the test must stop here if nothing was drawn.
  ASSERT_FALSE(random->int_calls().empty());
  EXPECT_EQ(random->int_calls().back().lo, c.min_time);
  EXPECT_EQ(random->int_calls().back().hi, c.max_time);
  // The block starts at a line that contains the drawn number, so an engine that waited some other
  // time would not match.
  EXPECT_EQ(block("⚔️ Dağıtım bitti, " + std::to_string(c.drawn) + " saniye bekleniyor...",
                  STEP_5),
            c.lines);
  // The 0.8 s pause is the last one before the countdown. The pauses of the end screens follow the
  // countdown, so the list is cut to the expected number of waits before comparing.
  std::vector<double> after_deployment = sleeps_after(0.8);
  after_deployment.resize(c.waits.size());
  EXPECT_TRUE(sleeps_match(after_deployment, c.waits));
  EXPECT_EQ(count_lines(STEP_5), 1U);
}

// Each round waits ten seconds or whatever is left, so 25 becomes 10, 10, 5 and 30 ends on a full
// step with no extra line for zero. A drawn 0 logs the announcement and no round. The 60 to 90
// cases show that both ends of the range are usable.
INSTANTIATE_TEST_SUITE_P(
    Cases, Countdown,
    ::testing::Values(
        CountdownCase{
            "twenty_five",
            25,
            25,
            25,
            {"⚔️ Dağıtım bitti, 25 saniye bekleniyor...", "⏳ Kalan süre: 25 saniye",
             "⏳ Kalan süre: 15 saniye", "⏳ Kalan süre: 5 saniye"},
            {10, 10, 5}},
        CountdownCase{
            "thirty",
            30,
            30,
            30,
            {"⚔️ Dağıtım bitti, 30 saniye bekleniyor...", "⏳ Kalan süre: 30 saniye",
             "⏳ Kalan süre: 20 saniye", "⏳ Kalan süre: 10 saniye"},
            {10, 10, 10}},
        CountdownCase{"one",
                      1,
                      1,
                      1,
                      {"⚔️ Dağıtım bitti, 1 saniye bekleniyor...", "⏳ Kalan süre: 1 saniye"},
                      {1}},
        CountdownCase{"zero", 0, 0, 0, {"⚔️ Dağıtım bitti, 0 saniye bekleniyor..."}, {}},
        CountdownCase{"top_of_a_range", 60, 90, 90,
                      concat({{"⚔️ Dağıtım bitti, 90 saniye bekleniyor..."},
                              [] {
                                std::vector<std::string> v;
                                // Produces 90, 80 and so on down to 10: nine lines for the nine
                                // waits of ten seconds.
                                for (int i = 90; i > 0; i -= 10)
                                  v.push_back("⏳ Kalan süre: " + std::to_string(i) + " saniye");
                                return v;
                              }()}),
                      repeated(10, 9)},
        CountdownCase{
            "bottom_of_a_range",
            60,
            90,
            60,
            {"⚔️ Dağıtım bitti, 60 saniye bekleniyor...", "⏳ Kalan süre: 60 saniye",
             "⏳ Kalan süre: 50 saniye", "⏳ Kalan süre: 40 saniye", "⏳ Kalan süre: 30 saniye",
             "⏳ Kalan süre: 20 saniye", "⏳ Kalan süre: 10 saniye"},
            repeated(10, 6)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CycleTest, EndScreensThatNeverShowStillCountTheBattle) {
  // The end and surrender buttons are looked for in the same poll, so both have to be hidden for
  // it to run out.
  for (const char* button : {"savasi_bitir", "teslim_ol", "tamam_onay", "tamam", "eve_don"})
    game->hidden_captures[button] = 1000;
  RavelinAdb& bot = make_engine(cycle_settings(0, 0));

  EXPECT_TRUE(bot.attack_cycle());

  EXPECT_EQ(block(STEP_5), concat({{STEP_5},
                                   numbered("⏳ Savaşı Bitir/Teslim Ol aranıyor... ", 8, 8),
                                   numbered("⏳ Onay dialogu aranıyor... ", 8, 8),
                                   numbered("⏳ Tamam aranıyor... ", 8, 8),
                                   numbered("⏳ Eve Dön aranıyor... ", 8, 8),
                                   {"✅ Savaş #1 tamamlandı!"}}));
  // Four searches of eight looks with 0.2 s after each make 32 pauses. Running out in one search
  // does not end the cycle; the next search starts and the battle is counted at the end.
  EXPECT_TRUE(sleeps_match(sleeps_after(0.8), repeated(0.2, 32)));
  EXPECT_EQ(bot.battle_count, 1);
}

TEST_F(CycleTest, SurrenderButtonIsTakenWhenTheEndButtonIsNotThere) {
  game->surrender_only = true;
  RavelinAdb& bot = make_engine(cycle_settings(0, 0));

  EXPECT_TRUE(bot.attack_cycle());

  EXPECT_EQ(count_lines("⏹ Teslim Ol tıklandı"), 1U);
  EXPECT_EQ(game->tap_points("teslim_ol").size(), 1U);
  EXPECT_EQ(game->current_screen, screen::home);
}

// Once the end button has been tapped, a cleared run flag no longer cuts the cycle short: the
// remaining dialogs are closed, the battle is counted and the result is true. Stopping before that
// tap gives false and no count, as the stop tests further down show.
TEST_F(CycleTest, EndScreensAfterAStopAreStillClosedAndTheBattleCounted) {
  RavelinAdb& bot = make_engine(cycle_settings(0, 0));
  game->on_tap = [this](const GameTap& tap) {
    if (tap.hit == "savasi_bitir") engine->running = false;
  };

  EXPECT_TRUE(bot.attack_cycle());

  EXPECT_EQ(block("⏹ Savaşı Bitir tıklandı"),
            (std::vector<std::string>{"⏹ Savaşı Bitir tıklandı", "✅ Bitirme onayı tıklandı",
                                      "✅ Tamam tıklandı", "🏠 Eve Dön tıklandı",
                                      "✅ Savaş #1 tamamlandı!"}));
  EXPECT_EQ(bot.battle_count, 1);
}

TEST_F(CycleTest, SecondCycleCountsOnFromTheFirst) {
  RavelinAdb& bot = make_engine(cycle_settings(0, 0));
  // The totals and the battle number below only mean something if the first cycle really finished,
  // so a failure here ends the test.
  ASSERT_TRUE(bot.attack_cycle());
  game->add_unit(troop("okcu", 1));  // a fresh army would come from the barracks
  // The first cycle skipped POOR and took RICH. This one meets RICH straight away, so the total is
  // exactly twice its gold.
  game->opponents = {RICH};

  EXPECT_TRUE(bot.attack_cycle());

  EXPECT_EQ(logged().back(), "✅ Savaş #2 tamamlandı!");
  EXPECT_EQ(bot.total_gold, 2 * RICH.gold);
}

// A stop (run flag cleared) at one place of the cycle; the cycle ends at its next test.
class CycleStopTest : public CycleTest {
 protected:
  // Runs the cycle itself, so the engine and the hooks must already be set. Comparing the very
  // last log line proves that nothing was logged after the stop, neither a further step nor an
  // error.
  void expect_stopped_after(const std::string& last_line) {
    EXPECT_FALSE(engine->attack_cycle());
    EXPECT_EQ(logged().back(), last_line);
    EXPECT_EQ(engine->battle_count, 0);
  }
  void stop_on_capture_of(const std::string& screen_name, std::size_t nth) {
    // The hook runs long after this method has returned, so the screen name and the number are
    // captured by value.
    game->on_capture = [this, screen_name, nth](const std::string& current) {
      // The left side of && is tested first, so captures of other screens do not advance the
      // counter. The flag is cleared while the nth capture is being taken.
      if (current == screen_name && ++captures_ == nth) engine->running = false;
    };
  }
  std::size_t captures_ = 0;
};

TEST_F(CycleStopTest, StopDuringTheSearchButtonPoll) {
  make_engine(cycle_settings());
  game->hidden_captures["eslesme_bul"] = 1000;
  stop_on_capture_of(screen::match, 3);
  // The attempt in which the stop arrives is still finished and logged: the third capture clears
  // the flag, (3/40) appears, and there is no fourth look.
  expect_stopped_after("⏳ Eşleşme Bul aranıyor... (3/40)");
}

TEST_F(CycleStopTest, StopDuringTheArmyAttackPoll) {
  make_engine(cycle_settings());
  game->hidden_captures["saldir_rakip"] = 1000;
  stop_on_capture_of(screen::army, 1);
  expect_stopped_after("⏳ Saldır butonu aranıyor... (1/60)");
}

TEST_F(CycleStopTest, StopDuringTheLootStepKeepsWhatItAlreadyRead) {
  game->opponents = {POOR};
  make_engine(cycle_settings());
  game->on_tap = [this](const GameTap& tap) {
    // The tap is already in the game's list when the hook runs, so a size of 2 means the second
    // skip. The log then ends at the second rejection, without a third loot reading.
    if (tap.hit == "ileri" && game->tap_points("ileri").size() == 2) engine->running = false;
  };
  expect_stopped_after(REJECTED);
  EXPECT_EQ(count_lines(REJECTED), 2U);
}

// The stop comes with the first drop. The second troop type is never deployed, yet the deployment
// time is logged and the battle time drawn and announced before the run flag ends the cycle. No
// remaining-time line follows.
TEST_F(CycleStopTest, StopDuringDeploymentStillDrawsTheBattleTimeThenEnds) {
  game->add_unit(troop("okcu", 5));
  EngineSettings settings = cycle_settings();
  settings.selected_troops = {"barbar", "okcu"};
  make_engine(settings);
  game->on_tap = [this](const GameTap& tap) {
    if (tap.hit == "drop") engine->running = false;
  };
  expect_stopped_after("⚔️ Dağıtım bitti, 25 saniye bekleniyor...");
  EXPECT_EQ(count_lines("⏱️ Asker dağıtımı 0.1 saniye sürdü."), 1U);
  EXPECT_EQ(game->deployed("okcu"), 0);
  // The 0.8 s pause after deployment still takes place, and being the last one shows that the
  // countdown never started waiting.
  EXPECT_NEAR(clock->sleeps().back(), 0.8, 1e-12);
}

// With a battle time of 0 the countdown has no round in which to notice the stop. The cycle
// therefore gets as far as logging step 5 and ends there, before the end button is tapped.
TEST_F(CycleStopTest, StopDuringDeploymentWithNoBattleTimeEndsAtTheEndButtonSearch) {
  make_engine(cycle_settings(0, 0));
  game->on_tap = [this](const GameTap& tap) {
    if (tap.hit == "drop") engine->running = false;
  };
  expect_stopped_after(STEP_5);
  EXPECT_TRUE(game->tap_points("savasi_bitir").empty());
}

TEST_F(CycleStopTest, StopDuringTheCountdown) {
  make_engine(cycle_settings());
  // The first ten-second wait clears the flag, so the line for 15 seconds never appears. The exact
  // comparison works because 10 is represented exactly in a double.
  clock->set_on_sleep([this](double length) {
    if (length == 10) engine->running = false;
  });
  expect_stopped_after("⏳ Kalan süre: 25 saniye");
}

TEST_F(CycleTest, CaptureFailureInTheSearchStepIsLoggedAndEndsTheCycle) {
  RavelinAdb& bot = make_engine(cycle_settings());
  game->on_tap = [this](const GameTap& tap) {
    // Breaking the captures only after the home button was tapped lets step 1 succeed, so the
    // first failing capture is the one in step 2. The error's text ends up in the log and
    // attack_cycle returns false instead of throwing.
    if (tap.hit == "saldir_ana") device->fail_always(AdbOp::screencap, true, "capture broke");
  };

  EXPECT_FALSE(bot.attack_cycle());

  EXPECT_EQ(block(STEP_2), (std::vector<std::string>{STEP_2, "❌ Hata: capture broke"}));
  EXPECT_EQ(bot.battle_count, 0);
}

// Loot is added to the totals at the moment an opponent is accepted, before any troop is placed. A
// later failure does not take it back, but the battle itself is not counted.
TEST_F(CycleTest, FailureAfterTheLootWasAcceptedKeepsTheLootTotals) {
  RavelinAdb& bot = make_engine(cycle_settings());
  game->opponents = {RICH};
  game->on_capture = [this](const std::string& current) {
    // The first battle-screen capture reads the loot; the deployment's one breaks.
    if (current == screen::battle && ++battle_captures_ >= 2) throw FakeAdbError("device gone");
  };

  EXPECT_FALSE(bot.attack_cycle());

  EXPECT_EQ(logged().back(), "❌ Hata: device gone");
  EXPECT_EQ(bot.total_gold, RICH.gold);
  EXPECT_EQ(bot.total_elixir, RICH.elixir);
  EXPECT_EQ(bot.total_dark, RICH.dark);
  EXPECT_EQ(bot.battle_count, 0);
}

// The range is checked only when the battle time is due, so the troops are already deployed and
// their time logged by then. The check comes before the draw, which is why the random source has
// no integer call on record.
TEST_F(CycleTest, EmptyBattleTimeRangeTakesTheErrorPath) {
  RavelinAdb& bot = make_engine(cycle_settings(90, 60));

  EXPECT_FALSE(bot.attack_cycle());

  const std::vector<std::string> lines = logged();
  // The next check reads the line before the last, so there must be at least two.
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2], "⏱️ Asker dağıtımı 0.1 saniye sürdü.");
  EXPECT_EQ(lines.back(), "❌ Hata: battle time range is empty: min 90 > max 60");
  EXPECT_TRUE(random->int_calls().empty());
  EXPECT_EQ(bot.battle_count, 0);
}

}  // namespace
}  // namespace ravelin::testing
