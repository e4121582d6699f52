// A cycle that does not find the home screen: the end screens of an abandoned battle are
// walked back home without counting a battle, and a screen that stays unknown for three
// cycles in a row gets the game restarted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/battle/battle_fixture.h"

namespace ravelin::testing {
namespace {

const std::string STEP_1 = "📍 ADIM 1: Ana ekran SALDIR! butonu aranıyor...";
const std::string MISSED = "❌ Ana SALDIR! bulunamadı!";
const std::string GOING_HOME =
    "↩️ Ana ekranda değiliz, savaş ekranları kapatılıp eve dönülüyor...";
const std::string RESTARTING =
    "♻️ Ana ekran 3 döngüdür bulunamıyor, Clash of Clans yeniden başlatılıyor...";
const std::string FORCE_STOP = "am force-stop com.supercell.clashofclans";

const Loot RICH{600000, 200000, 3000};

class HomeReturnTest : public BattleTest {
 protected:
  HomeReturnTest() : BattleTest({800, 450}) {
    game->add_unit(troop("barbar", 2));
    game->opponents = {RICH};
    // A stopped game comes back on the next launch, at the home screen.
    game->on_device_call = [this](const AdbCall& call) {
      if (call.op == AdbOp::shell && call.command == FORCE_STOP) game->app_running = false;
    };
  }

  RavelinAdb& engine_for_one_battle() {
    EngineSettings s = settings_with({"barbar"});
    s.gold_threshold = 500000;
    s.min_battle_time = s.max_battle_time = 10;
    return make_engine(s);
  }

  std::size_t force_stops() const {
    std::size_t n = 0;
    for (const AdbCall& call : device->calls())
      n += call.op == AdbOp::shell && call.command == FORCE_STOP ? 1U : 0U;
    return n;
  }

  // The lines of the last cycle from its step 1 on.
  std::vector<std::string> last_step_1() {
    const std::vector<std::string> all = logged();
    for (std::size_t i = all.size(); i-- > 0;)
      if (all[i] == STEP_1) return {all.begin() + static_cast<std::ptrdiff_t>(i), all.end()};
    return {};
  }
};

struct LeftOnCase {
  const char* name;
  const char* screen;
  bool surrender_only;
  std::vector<std::string> walk;  // the lines after the going-home line
};

TEST_F(HomeReturnTest, EndScreensOfAnAbandonedBattleAreWalkedHomeWithoutCountingIt) {
  const std::vector<LeftOnCase> cases = {
      {"battle screen",
       screen::battle,
       false,
       {"⏹ Savaşı Bitir tıklandı", "✅ Bitirme onayı tıklandı", "✅ Tamam tıklandı",
        "🏠 Eve Dön tıklandı"}},
      {"battle screen, surrender only",
       screen::battle,
       true,
       {"⏹ Teslim Ol tıklandı", "✅ Bitirme onayı tıklandı", "✅ Tamam tıklandı",
        "🏠 Eve Dön tıklandı"}},
      {"end dialog",
       screen::confirm,
       false,
       {"✅ Bitirme onayı tıklandı", "✅ Tamam tıklandı", "🏠 Eve Dön tıklandı"}},
      {"result screen", screen::result, false, {"✅ Tamam tıklandı", "🏠 Eve Dön tıklandı"}},
      {"return-home screen", screen::back_home, false, {"🏠 Eve Dön tıklandı"}},
  };
  for (const LeftOnCase& c : cases) {
    SCOPED_TRACE(c.name);
    RavelinAdb& bot = engine_for_one_battle();
    game->current_screen = c.screen;
    game->surrender_only = c.surrender_only;

    EXPECT_FALSE(bot.attack_cycle());

    std::vector<std::string> expected = {STEP_1, MISSED, GOING_HOME};
    expected.insert(expected.end(), c.walk.begin(), c.walk.end());
    EXPECT_EQ(last_step_1(), expected);
    EXPECT_EQ(game->current_screen, screen::home);
    EXPECT_EQ(bot.battle_count, 0);
    EXPECT_EQ(bot.total_gold, 0);
    EXPECT_EQ(force_stops(), 0U);

    game->surrender_only = false;
    EXPECT_TRUE(bot.attack_cycle());
    EXPECT_EQ(bot.battle_count, 1);
    EXPECT_EQ(bot.total_gold, RICH.gold);
    EXPECT_EQ(force_stops(), 0U);
  }
}

TEST_F(HomeReturnTest, HomeScreenThatStaysHiddenIsLeftAloneWhenNoEndButtonShows) {
  RavelinAdb& bot = engine_for_one_battle();
  game->hidden_captures["saldir_ana"] = 1;

  EXPECT_FALSE(bot.attack_cycle());

  // Nothing to walk: one capture, no tap, no restart.
  EXPECT_EQ(last_step_1(), (std::vector<std::string>{STEP_1, MISSED}));
  EXPECT_EQ(device->count(AdbOp::screencap), 1U);
  EXPECT_TRUE(game->taps().empty());
  EXPECT_EQ(force_stops(), 0U);
}

struct StuckCase {
  const char* name;
  const char* screen;
  const char* hidden_for_good;  // a button that never shows, or ""
};

TEST_F(HomeReturnTest, ThreeMissesInARowRestartTheGameOnceAndTheNextCyclePlays) {
  const std::vector<StuckCase> cases = {
      {"a screen without any known button", screen::army, ""},
      {"a result screen whose walk never reaches home", screen::result, "eve_don"},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.name);
    RavelinAdb& bot = engine_for_one_battle();
    game->current_screen = c.screen;
    game->hidden_captures.clear();
    if (*c.hidden_for_good) game->hidden_captures[c.hidden_for_good] = 1000;

    for (int cycle = 1; cycle <= 2; ++cycle) {
      SCOPED_TRACE(cycle);
      game->current_screen = c.screen;
      EXPECT_FALSE(bot.attack_cycle());
      EXPECT_EQ(force_stops(), 0U);
      EXPECT_EQ(count_lines(RESTARTING), 0U);
    }
    game->current_screen = c.screen;
    EXPECT_FALSE(bot.attack_cycle());
    EXPECT_EQ(last_step_1().back(), RESTARTING);
    EXPECT_EQ(force_stops(), 1U);
    EXPECT_FALSE(game->app_running);
    EXPECT_EQ(bot.battle_count, 0);

    // The game check relaunches the stopped game, which starts at home.
    game->hidden_captures.clear();
    EXPECT_TRUE(bot.attack_cycle());
    EXPECT_EQ(count_lines("♻️ Clash of Clans kapanmış, giriş yapılıyor..."), 1U);
    EXPECT_EQ(bot.battle_count, 1);
    EXPECT_EQ(force_stops(), 1U);
  }
}

TEST_F(HomeReturnTest, FoundHomeScreenStartsTheMissCountAfresh) {
  RavelinAdb& bot = engine_for_one_battle();

  game->hidden_captures["saldir_ana"] = 2;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_TRUE(bot.attack_cycle());  // found: the two misses no longer count

  game->hidden_captures["saldir_ana"] = 2;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_EQ(force_stops(), 0U);

  game->hidden_captures["saldir_ana"] = 1;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_EQ(force_stops(), 1U);
  EXPECT_EQ(count_lines(RESTARTING), 1U);
}

TEST_F(HomeReturnTest, WalkHomeCountsAsFindingTheHomeScreen) {
  RavelinAdb& bot = engine_for_one_battle();

  // Two misses on an unknown screen, then a walk that ends at home.
  game->current_screen = screen::army;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_FALSE(bot.attack_cycle());
  game->current_screen = screen::result;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_EQ(game->current_screen, screen::home);
  EXPECT_EQ(force_stops(), 0U);

  // So two more misses are not yet three in a row.
  game->current_screen = screen::army;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_EQ(force_stops(), 0U);
}

TEST_F(HomeReturnTest, StoppedRunDoesNotRestartTheGame) {
  RavelinAdb& bot = engine_for_one_battle();
  game->current_screen = screen::army;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_FALSE(bot.attack_cycle());

  bot.running = false;
  EXPECT_FALSE(bot.attack_cycle());
  EXPECT_EQ(count_lines(MISSED), 3U);
  EXPECT_EQ(force_stops(), 0U);
  EXPECT_TRUE(game->app_running);
}

}  // namespace
}  // namespace ravelin::testing
