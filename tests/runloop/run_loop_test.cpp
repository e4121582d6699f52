// The run loop over scripted steps: banner, repeat limit, wall interval, failed cycles, the
// recovery of an escaped error, stop and statistics.
#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/runloop/engine_fixture.h"

namespace ravelin::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;

constexpr const char* RULE = "==================================================";
constexpr const char* STOPPED = "🛑 Bot durduruldu.";
constexpr const char* RECOVERING = "🔌 Bağlantı toparlanmaya çalışılıyor...";
constexpr const char* RECOVERED = "✅ Bağlantı toparlandı, devam ediliyor.";
constexpr const char* FAILED_PAUSE = "⏳ 3 saniye bekleniyor...";

// What one attack cycle does: win (counts a battle), lose, or let an error through.
enum class Cycle { win, loss, error };

// Runs the loop of run_with over replaceable steps. A test fills script and reconnect_results,
// builds an engine, passes it steps() and then checks the counters, the log and the clock's
// sleeps. The lambdas look up engine when they are called, so steps() may be made before the
// engine exists.
class RunLoopTest : public EngineTest {
 protected:
  RavelinAdb& engine_with(std::int64_t repeat, bool walls = false, std::int64_t interval = 1) {
    EngineSettings s;
    s.repeat_count = repeat;
    s.wall_upgrade_enabled = walls;
    s.wall_upgrade_interval = interval;
    // The thresholds and battle times are the ones the banner test expects to read, such as
    // 1,234,567.
    s.gold_threshold = 1234567;
    s.elixir_threshold = 800000;
    s.min_battle_time = 60;
    s.max_battle_time = 90;
    return make_engine(s);
  }

  // Plays the script; once it runs out, the run flag is cleared and the cycle fails.
  RunLoopSteps steps() {
    RunLoopSteps s;
    s.attack_cycle = [this] {
      ++cycles;
      if (script.empty()) {
        // Without this a run with no repeat limit would not end.
        engine->running = false;
        return false;
      }
      const Cycle next = script.front();
      script.pop_front();
      if (next == Cycle::error) throw std::runtime_error("device gone");
      // The cycle itself raises battle_count, which the loop then compares with the repeat limit
      // and the wall interval.
      if (next == Cycle::win) ++engine->battle_count;
      return next == Cycle::win;
    };
    // Stores the battle count at the moment of each upgrade, so a test sees when it happened and
    // not just how often.
    s.upgrade_walls = [this] { upgrades_at.push_back(engine->battle_count.load()); };
    s.reconnect = [this] {
      ++reconnects;
      // With no results left a reconnect fails, so an empty queue stands for a connection that
      // does not return.
      if (reconnect_results.empty()) return false;
      const int r = reconnect_results.front();
      reconnect_results.pop_front();
      if (r < 0) throw std::runtime_error("reconnect broke");
      return r > 0;
    };
    s.restart_emulator = [this] {
      ++restarts;
      if (restart_throws) throw std::runtime_error("player missing");
      return restart_result;
    };
    return s;
  }

  // The lines after the nine-line banner.
  std::vector<std::string> after_banner() {
    const std::vector<std::string> all = logged();
    // A log shorter than the banner gives an empty list instead of an iterator past the end.
    return all.size() < 9 ? std::vector<std::string>{}
                          : std::vector<std::string>(all.begin() + 9, all.end());
  }

  std::deque<Cycle> script;
  std::deque<int> reconnect_results;  // 1 success, 0 failure, -1 raises
  bool restart_result = false;
  bool restart_throws = false;
  int cycles = 0;
  int reconnects = 0;
  int restarts = 0;
  std::vector<std::int64_t> upgrades_at;
};

struct BannerCase {
  std::int64_t repeat;
  const char* repeat_line;
};

TEST_F(RunLoopTest, BannerShowsTheSettingsAndSonsuzForNoLimit) {
  // A repeat of 0 is shown as Sonsuz, while -2 is printed as it is. The script is empty, so each
  // run ends in its first cycle.
  for (const BannerCase& c :
       std::vector<BannerCase>{{0, "🔄 Tekrar: Sonsuz"}, {-2, "🔄 Tekrar: -2"}, {3, "🔄 Tekrar: 3"}}) {
    engine_with(c.repeat).run_with(steps());
    const std::vector<std::string> lines = logged();
    ASSERT_GE(lines.size(), 9U);
    EXPECT_THAT(
        std::vector<std::string>(lines.begin(), lines.begin() + 9),
        ElementsAre(RULE, "🤖 CLASH OF CLANS BOT (ADB) BAŞLATILDI!", RULE,
                    "📐 Çözünürlük: 1600x900", "💰 Altın eşiği: 1,234,567", "💰 İksir eşiği: 800,000",
                    "⚔️ Savaş süresi: 60-90 sn", c.repeat_line, RULE));
  }
}

TEST_F(RunLoopTest, RepeatLimitEndsAfterThreeWins) {
  // The fourth win must stay unplayed, which shows that the limit ended the run and not an empty
  // script.
  script = {Cycle::win, Cycle::win, Cycle::win, Cycle::win};
  // The drawn pauses in seconds, one after each cycle.
  for (int s : {2, 3, 1}) random->push_int(s);
  engine_with(3).run_with(steps());

  EXPECT_EQ(cycles, 3);
  // The pause after the third win still runs; the limit line comes only after it.
  EXPECT_THAT(after_banner(),
              ElementsAre("⏳ 2 saniye bekleniyor...", "⏳ 3 saniye bekleniyor...",
                          "⏳ 1 saniye bekleniyor...", "✅ 3 savaş tamamlandı! Bot duruyor...",
                          STOPPED, "📊 Toplam savaş: 3"));
  EXPECT_EQ(clock->sleeps(), (std::vector<double>{2, 3, 1}));
  EXPECT_FALSE(engine->running);
  const auto draws = random->int_calls();
  ASSERT_EQ(draws.size(), 3U);
  EXPECT_EQ(draws[0].lo, 1);
  EXPECT_EQ(draws[0].hi, 3);
}

TEST_F(RunLoopTest, FailedCyclesDoNotCountTowardsTheLimit) {
  script = {Cycle::win, Cycle::loss, Cycle::win, Cycle::win};
  engine_with(3).run_with(steps());
  EXPECT_EQ(cycles, 4);
  EXPECT_EQ(count_lines(FAILED_PAUSE), 1U);
  // The loss costs a fixed 3 s and then the drawn pause as well. Draws without a scripted value
  // come out as 1 here.
  EXPECT_EQ(clock->sleeps(), (std::vector<double>{1, 3, 1, 1, 1}));
  EXPECT_THAT(logged(), Contains("📊 Toplam savaş: 3"));
}

TEST_F(RunLoopTest, BattleCountStartsAtZeroAndLootTotalsAreKept) {
  make_engine();
  // Left at 7, the count would already be over the limit of 1. The run sets it to 0 and plays one
  // battle, while the gold total stays.
  engine->battle_count = 7;
  engine->total_gold = 500;
  engine->repeat_count = 1;
  script = {Cycle::win};
  engine->run_with(steps());
  EXPECT_EQ(engine->battle_count, 1);
  EXPECT_EQ(engine->total_gold, 500);
}

struct WallCase {
  const char* name;
  bool enabled;
  std::int64_t interval;
  std::int64_t repeat;
  std::vector<Cycle> script;
  // The battle counts at which an upgrade is expected, in order.
  std::vector<std::int64_t> upgrades_at;
};

class RunLoopWallTest : public RunLoopTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(RunLoopWallTest, UpgradesAfterEveryNthWin) {
  const WallCase& c = GetParam();
  // Copied, because the steps remove entries from script while the parameter is const.
  script.assign(c.script.begin(), c.script.end());
  engine_with(c.repeat, c.enabled, c.interval).run_with(steps());
  EXPECT_EQ(upgrades_at, c.upgrades_at);
}

const std::vector<Cycle> TEN_WINS(10, Cycle::win);

// An upgrade needs a won cycle and a count divisible by the interval. In EverySecond the seventh
// cycle finds the script empty and fails with the count at 6, so 6 appears once. In EveryWin the
// loss comes at count 1 and does not add a second 1.
INSTANTIATE_TEST_SUITE_P(
    Intervals, RunLoopWallTest,
    ::testing::Values(
        WallCase{"EverySecond",
                 true,
                 2,
                 0,
                 {Cycle::win, Cycle::win, Cycle::win, Cycle::win, Cycle::win, Cycle::win},
                 {2, 4, 6}},
        // The loss comes with the count at 2: no upgrade for it.
        WallCase{"LossNeverUpgrades",
                 true,
                 2,
                 5,
                 {Cycle::win, Cycle::win, Cycle::loss, Cycle::win, Cycle::win, Cycle::win},
                 {2, 4}},
        WallCase{"TenthOfTen", true, 10, 10, TEN_WINS, {10}},
        WallCase{"Disabled", false, 1, 0, TEN_WINS, {}},
        WallCase{
            "EveryWin", true, 1, 3, {Cycle::win, Cycle::loss, Cycle::win, Cycle::win}, {1, 2, 3}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(RunLoopTest, TheTenthBattlesUpgradeComesBeforeTheLimitLine) {
  script.assign(TEN_WINS.begin(), TEN_WINS.end());
  RunLoopSteps s = steps();
  s.upgrade_walls = [this] { engine->log("walls"); };
  engine_with(10, true, 10).run_with(s);
  const std::vector<std::string> tail = after_banner();
  // Keeps end() - 5 below inside the list.
  ASSERT_GE(tail.size(), 5U);
  // The tenth win is handled completely, upgrade and pause included, before the limit ends the
  // run.
  EXPECT_THAT(std::vector<std::string>(tail.end() - 5, tail.end()),
              ElementsAre("walls", "⏳ 1 saniye bekleniyor...",
                          "✅ 10 savaş tamamlandı! Bot duruyor...", STOPPED, "📊 Toplam savaş: 10"));
}

TEST_F(RunLoopTest, EscapedErrorReconnectsAtTheSecondTry) {
  script = {Cycle::error, Cycle::win};
  reconnect_results = {0, 1};
  engine_with(1).run_with(steps());
  // The failed first try logs its number; the second succeeds and goes straight to the recovered
  // line.
  EXPECT_THAT(after_banner(),
              ElementsAre("❌ Bot hatası: device gone", RECOVERING,
                          "⏳ Yeniden bağlanmaya çalışılıyor... (1/6)", RECOVERED,
                          "⏳ 1 saniye bekleniyor...", "✅ 1 savaş tamamlandı! Bot duruyor...",
                          STOPPED, "📊 Toplam savaş: 1"));
  EXPECT_EQ(reconnects, 2);
  EXPECT_EQ(restarts, 0);
  // Twenty seconds between the error and the recovered line: two pauses of 10 s.
  EXPECT_EQ(clock->sleeps(), (std::vector<double>{10, 10, 1}));
}

struct RestartCase {
  bool restart_result;
  std::vector<int> reconnects;  // -1: raises
};

// The cases are a failed restart, a successful one, and reconnects that throw. A thrown error
// counts as a failed try like any other, and the restart comes only after the sixth failure.
TEST_F(RunLoopTest, SixFailedTriesThenTheEmulatorRestart) {
  for (const RestartCase& c : std::vector<RestartCase>{{false, {0, 0, 0, 0, 0, 0}},
                                                       {true, {0, 0, 0, 0, 0, 0}},
                                                       {false, {-1, 0, -1, 0, 0, -1}}}) {
    script = {Cycle::error, Cycle::win};
    reconnect_results.assign(c.reconnects.begin(), c.reconnects.end());
    restart_result = c.restart_result;
    // All three cases share one fixture, so the counters have to start over.
    cycles = reconnects = restarts = 0;
    engine_with(1).run_with(steps());

    std::vector<std::string> expected{"❌ Bot hatası: device gone", RECOVERING};
    for (int n = 1; n <= 6; ++n)
      expected.push_back("⏳ Yeniden bağlanmaya çalışılıyor... (" + std::to_string(n) + "/6)");
    if (c.restart_result) expected.push_back(RECOVERED);
    // The run goes on either way: the next pass plays its battle.
    expected.insert(expected.end(),
                    {"⏳ 1 saniye bekleniyor...", "✅ 1 savaş tamamlandı! Bot duruyor...", STOPPED,
                     "📊 Toplam savaş: 1"});
    EXPECT_EQ(after_banner(), expected);
    EXPECT_EQ(reconnects, 6);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(clock->sleeps(), (std::vector<double>{10, 10, 10, 10, 10, 10, 1}));
    // A new clock gives the next case an empty list of sleeps; make_engine hands it to the next
    // engine.
    clock = std::make_shared<FakeClock>();
  }
}

TEST_F(RunLoopTest, AnErrorOfTheRestartLeavesRunWithoutTheEndLines) {
  script = {Cycle::error, Cycle::win};
  // reconnect_results stays empty, so all six tries fail and the restart is reached. Its error
  // leaves run_with, unlike one thrown by a reconnect.
  restart_throws = true;
  engine_with(1);
  EXPECT_THROW(engine->run_with(steps()), std::runtime_error);
  EXPECT_THAT(logged(), Not(Contains(STOPPED)));
  EXPECT_EQ(cycles, 1);
}

TEST_F(RunLoopTest, AnErrorFromTheWallUpgradeIsRecoveredLikeAnyOther) {
  script = {Cycle::win, Cycle::win};
  reconnect_results = {1, 1};
  RunLoopSteps s = steps();
  // The wins are counted before the upgrade throws, so both go towards the limit of 2: two errors,
  // two recoveries, two cycles.
  s.upgrade_walls = [] { throw std::runtime_error("walls broke"); };
  engine_with(2, true, 1).run_with(s);
  EXPECT_THAT(logged(), Contains("❌ Bot hatası: walls broke"));
  EXPECT_EQ(count_lines(RECOVERED), 2U);
  EXPECT_EQ(cycles, 2);
}

TEST_F(RunLoopTest, StopDuringTheCycleEndsAfterTheLoopsPauses) {
  RunLoopSteps s = steps();
  s.attack_cycle = [this] {
    ++cycles;
    // stop() logs its own line but does not cut the pass short: the 3 s for the failed cycle and
    // the drawn 2 s still follow.
    engine->stop();
    return false;
  };
  random->push_int(2);
  engine_with(0).run_with(s);
  EXPECT_EQ(cycles, 1);
  EXPECT_THAT(after_banner(),
              ElementsAre("⏹ Durdurma sinyali gönderildi...", FAILED_PAUSE,
                          "⏳ 2 saniye bekleniyor...", STOPPED, "📊 Toplam savaş: 0"));
  EXPECT_EQ(clock->sleeps(), (std::vector<double>{3, 2}));
}

TEST_F(RunLoopTest, StopAfterTheCyclesLastLookLetsItsBattleCount) {
  RunLoopSteps s = steps();
  s.attack_cycle = [this] {
    // The cycle still returns true after the stop, so the loop treats it as won and upgrades the
    // walls at count 1.
    ++engine->battle_count;
    engine->stop();
    return true;
  };
  engine_with(0, true, 1).run_with(s);
  EXPECT_EQ(upgrades_at, (std::vector<std::int64_t>{1}));
  EXPECT_THAT(logged(), Contains("📊 Toplam savaş: 1"));
}

TEST_F(RunLoopTest, StopBeforeRunHasNoLastingEffect) {
  engine_with(2);
  // The start of a run sets the running state anew, so an earlier stop is forgotten and both
  // battles are played.
  engine->stop();
  script = {Cycle::win, Cycle::win};
  engine->run_with(steps());
  EXPECT_EQ(cycles, 2);
  EXPECT_THAT(logged(), Contains("✅ 2 savaş tamamlandı! Bot duruyor..."));
}

TEST_F(RunLoopTest, StatsCountFromConstructionNotFromRun) {
  make_engine();
  engine->total_gold = 1200;
  engine->total_elixir = 3400;
  engine->total_dark = 56;
  // These 90 s pass after construction and before the run: already 1.5 minutes, with no battle
  // yet.
  clock->advance(90);
  BotStats stats = engine->get_stats();
  EXPECT_DOUBLE_EQ(stats.elapsed_minutes, 1.5);
  EXPECT_EQ(stats.battles, 0);
  EXPECT_EQ(stats.total_gold, 1200);
  EXPECT_EQ(stats.total_elixir, 3400);
  EXPECT_EQ(stats.total_dark, 56);

  engine->repeat_count = 2;
  script = {Cycle::win, Cycle::win};
  engine->run_with(steps());  // two pauses of 1 s
  stats = engine->get_stats();
  EXPECT_EQ(stats.battles, 2);
  // The 90 s from before the run plus its two pauses make 92 s.
  EXPECT_DOUBLE_EQ(stats.elapsed_minutes, 92.0 / 60.0);
}

TEST_F(RunLoopTest, StatsAndStopFromAnotherThreadWhileRunning) {
  make_engine();
  RunLoopSteps s = steps();
  // This cycle wins each time, and pauses on the fake clock take no real time, so the worker goes
  // round until stop() is called.
  s.attack_cycle = [this] {
    ++engine->battle_count;
    engine->total_gold += 100;
    std::this_thread::yield();
    return true;
  };
  std::thread worker([&] { engine->run_with(s); });

  std::vector<BotStats> seen;
  // Real time, not the fake clock: if the battles do not come, polling ends after 20 s and the
  // check for 3 battles fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    seen.push_back(engine->get_stats());
    if (seen.back().battles >= 3) break;
    std::this_thread::yield();
  }
  engine->stop();
  // Joined before the first ASSERT, since returning early with a joinable thread would terminate
  // the process. From here on the engine's values no longer change.
  worker.join();

  ASSERT_FALSE(seen.empty());
  EXPECT_GE(seen.back().battles, 3);
  // Readings may skip values, but the count must not go back.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].battles, seen[i - 1].battles);
  EXPECT_FALSE(engine->running);
  // The stop line comes from this thread, so it may land before or after the run's last line.
  std::vector<std::string> run_lines = logged();
  EXPECT_EQ(std::erase(run_lines, "⏹ Durdurma sinyali gönderildi..."), 1u);
  ASSERT_FALSE(run_lines.empty());
  EXPECT_EQ(run_lines.back(), "📊 Toplam savaş: " + std::to_string(engine->battle_count.load()));
  // Exact only after the join: during the run a reading can fall between raising the count and
  // adding the gold.
  EXPECT_EQ(engine->get_stats().total_gold, 100 * engine->battle_count.load());
}

}  // namespace
}  // namespace ravelin::testing
