// Emulator and game recovery: the first connection, the restart and its boot wait, the game
// watch and the manual restart, on the fake device with virtual time.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/recovery.h"
#include "tests/battle/battle_fixture.h"
#include "tests/battle/sleeps_match.h"

namespace ravelin::testing {
namespace {

// Used to script the answers of the boot wait; it has to equal the command the engine sends,
// character for character.
constexpr const char* BOOT_PROPERTY = "getprop sys.boot_completed";

// Prefixes for numbered(), which appends the counter directly, so the blank at the end belongs to
// the expected line.
const std::string CONNECT_WAIT = "⏳ BlueStacks/ADB açılması bekleniyor... ";
const std::string RESTART_WAIT = "⏳ BlueStacks açılması bekleniyor... ";
const std::string GAME_WAIT = "⏳ Clash of Clans açılmaya çalışılıyor... ";

class RecoveryTest : public BattleTest {
 protected:
  // A factory whose `answers_on`-th build succeeds (0: none does).
  BridgeFactory counting_factory(int answers_on) {
    return [this, answers_on](const std::string& serial) -> std::unique_ptr<AdbBridge> {
      requested_serials.push_back(serial);
      // The list of requested serials doubles as the build counter, so failed builds count too.
      // With answers_on at 4, builds 1 to 3 throw with their number in the message and build 4
      // returns a bridge.
      const auto build = static_cast<int>(requested_serials.size());
      if (answers_on == 0 || build < answers_on)
        throw std::runtime_error("no device, build " + std::to_string(build));
      return make_bridge();
    };
  }

  // The device leaves now and is back once `seconds` of virtual time have passed, answering
  // the boot property with `boot_answer`; a negative time: it stays away.
  void device_away_for(double seconds, std::string boot_answer = "1") {
    device->remove_device(SERIAL);
    if (seconds < 0) return;
    // The device can come back only during a sleep, and the time is measured from the clock's
    // start, not from this call. With pauses of 10 s, both 25 and 30 bring it back at the third
    // pause.
    clock->set_on_sleep([this, seconds, boot_answer](double) {
      // The flag lets the device be added once; later sleeps would otherwise add it again and
      // reset its boot answer.
      if (back_ || clock->elapsed() < seconds) return;
      back_ = true;
      device->add_device(SERIAL, {1600, 900});
      device->set_shell_output(SERIAL, BOOT_PROPERTY, boot_answer);
    });
  }

  std::vector<std::string> requested_serials;
  bool back_ = false;
};

// One connection attempt from start to end: what the device and the player do, then the log, the
// time and the outcome expected.
struct ConnectCase {
  const char* name;
  // Counts the immediate first build as well, so 4 means the third try after a pause.
  int answers_on;
  bool player_running;
  // Tries after the first one, each with a pause before it.
  int boot_attempts;
  bool launch_fails;
  std::vector<std::string> lines;
  double slept;
  int launches;
  // Absent when a bridge is expected.
  std::optional<std::string> error;
};

class ConnectWithRecovery : public RecoveryTest,
                            public ::testing::WithParamInterface<ConnectCase> {};

// Calls the recovery function directly, without an engine, so the lines seen are the recovery's
// own. The emulator callbacks are the fixture's, which read player_running and count launches.
TEST_P(ConnectWithRecovery, TriesTenSecondsApartAfterLookingAtThePlayer) {
  const ConnectCase& c = GetParam();
  player_running = c.player_running;
  RecoveryDeps recovery;
  recovery.make_bridge = counting_factory(c.answers_on);
  recovery.clock = clock;
  recovery.emulator = deps().emulator;
  // Replaces the counting callback, so a failed launch leaves player_launches at 0.
  if (c.launch_fails)
    recovery.emulator.start = [] { throw std::runtime_error("HD-Player.exe bulunamadı"); };
  std::vector<std::string> seen;
  auto log = [&seen](std::string_view line) { seen.emplace_back(line); };

  std::unique_ptr<AdbBridge> bridge;
  std::optional<std::string> error;
  // The exception is turned into text so that success and failure go through the same comparisons
  // below.
  try {
    bridge = connect_with_recovery("127.0.0.1:5556", log, c.boot_attempts, recovery);
  } catch (const std::exception& e) {
    error = e.what();
  }

  EXPECT_EQ(error, c.error);
  EXPECT_EQ(bridge != nullptr, !c.error.has_value());
  EXPECT_EQ(seen, c.lines);
  EXPECT_DOUBLE_EQ(clock->total_slept(), c.slept);
  // Together with the total this fixes the number of pauses: 30 s can only be three of them.
  for (double s : clock->sleeps()) EXPECT_DOUBLE_EQ(s, 10.0);
  EXPECT_EQ(player_launches, c.launches);
  for (const std::string& serial : requested_serials) EXPECT_EQ(serial, "127.0.0.1:5556");
}

// The part in brackets is the message of the factory's first failure, so the cause has to be
// passed on into the log.
const std::string FIRST_FAILURE =
    "⚠️ ADB cihazı bulunamadı (no device, build 1), BlueStacks kontrol ediliyor...";
const std::string PLAYER_UP =
    "ℹ️ BlueStacks çalışıyor ama ADB henüz hazır değil, bekleniyor...";
const std::string PLAYER_DOWN = "♻️ BlueStacks kapalı, başlatılıyor...";
const std::string CONNECTED = "✅ ADB bağlantısı kuruldu.";

// A numbered line stands for a try that failed after its pause. With answers_on at 4, builds 2 and
// 3 fail and log (1/18) and (2/18), and build 4 connects after the third pause: two lines, 30 s.
// Without a device, 18 pauses make 180 s. Zero attempts still launch a missing player once before
// giving up, and a failing launch passes its own error on in place of the timeout message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectWithRecovery,
    ::testing::Values(
        ConnectCase{"device_answers_at_once", 1, true, 18, false, {}, 0, 0, std::nullopt},
        ConnectCase{
            "third_try_player_running", 4, true, 18, false,
            concat({{FIRST_FAILURE, PLAYER_UP}, numbered(CONNECT_WAIT, 2, 18), {CONNECTED}}), 30, 0,
            std::nullopt},
        ConnectCase{
            "third_try_player_launched", 4, false, 18, false,
            concat({{FIRST_FAILURE, PLAYER_DOWN}, numbered(CONNECT_WAIT, 2, 18), {CONNECTED}}), 30,
            1, std::nullopt},
        ConnectCase{"no_device_ever", 0, true, 18, false,
                    concat({{FIRST_FAILURE, PLAYER_UP}, numbered(CONNECT_WAIT, 18, 18)}), 180, 0,
                    BOOT_TIMEOUT_MESSAGE},
        ConnectCase{"no_tries_after_the_first",
                    0,
                    false,
                    0,
                    false,
                    {FIRST_FAILURE, PLAYER_DOWN},
                    0,
                    1,
                    BOOT_TIMEOUT_MESSAGE},
        ConnectCase{"launch_fails_before_any_wait",
                    0,
                    false,
                    18,
                    true,
                    {FIRST_FAILURE, PLAYER_DOWN},
                    0,
                    0,
                    "HD-Player.exe bulunamadı"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A null bridge makes the constructor build its own through the factory. The first build fails and
// the second succeeds after one pause, and both must ask for the serial from the settings.
TEST_F(RecoveryTest, EngineWithoutABridgeConnectsThroughTheRecovery) {
  EngineDeps d = deps();
  d.make_bridge = counting_factory(2);
  EngineSettings settings = settings_with({});
  settings.serial = "127.0.0.1:5565";

  RavelinAdb bot(settings, log_.callback(), nullptr, d);

  // Shows that construction went on with the new bridge and took the screen size from the device.
  EXPECT_EQ(bot.width, 1600);
  EXPECT_EQ(requested_serials, (std::vector<std::string>{"127.0.0.1:5565", "127.0.0.1:5565"}));
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "⚠️ ADB cihazı bulunamadı (no device, build 1), BlueStacks kontrol "
                          "ediliyor...",
                          PLAYER_UP, CONNECTED}));
  EXPECT_TRUE(sleeps_match(clock->sleeps(), {10.0}));
}

TEST_F(RecoveryTest, EngineWithoutABridgeFailsWhenNoDeviceComes) {
  EngineDeps d = deps();
  d.make_bridge = counting_factory(0);

  EXPECT_THROW(
      {
        try {
          RavelinAdb bot(
              settings_with({}), [](std::string_view) {}, nullptr, d);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), BOOT_TIMEOUT_MESSAGE);
          // The inner catch checks the text, and throwing on lets EXPECT_THROW see the exception
          // and check its type.
          throw;
        }
      },
      std::runtime_error);
  // The constructor uses 18 tries of 10 s.
  EXPECT_DOUBLE_EQ(clock->total_slept(), 180.0);
}

struct BootCase {
  const char* name;
  std::optional<std::string> answer;  // absent: the command fails
  double timeout;
  bool confirmed;
  double slept;  // besides the bridge's own retry pauses
};

class BootWait : public RecoveryTest, public ::testing::WithParamInterface<BootCase> {};

// The limit covers the bridge's retry pauses as well as the polling pauses, which is why a failing
// command leaves room for fewer polls.
TEST_P(BootWait, PollsEveryThreeSecondsUntilOneOrTheTimeLimit) {
  const BootCase& c = GetParam();
  RavelinAdb& bot = make_engine(settings_with({}));
  if (c.answer) {
    device->set_shell_output(SERIAL, BOOT_PROPERTY, *c.answer);
  } else {
    device->fail_always(AdbOp::shell);
  }

  // True in each case, confirmed or not: running out of time only adds the warning line, and the
  // caller goes on.
  EXPECT_TRUE(bot._wait_android_boot_completed(c.timeout));

  if (c.confirmed) {
    EXPECT_TRUE(logged().empty());
  } else {
    EXPECT_EQ(logged(),
              (std::vector<std::string>{
                  "⚠️ Android açılış onayı alınamadı, yine de devam ediliyor."}));
  }
  // Adds up only pauses of exactly 3 s, which leaves out the bridge's retry pauses when the
  // command fails.
  double poll_pauses = 0;
  for (double s : clock->sleeps())
    if (s == 3.0) poll_pauses += s;
  EXPECT_DOUBLE_EQ(poll_pauses, c.slept);
  // With no time to spend, not even one command is sent, although the device would answer "1".
  // make_engine cleared the earlier calls, so the count starts at 0.
  if (c.timeout <= 0) {
    EXPECT_EQ(device->count(AdbOp::shell), 0U);
  }
}

// Blanks and line breaks around the answer are ignored, but the rest must be "1" as a whole: "10"
// does not confirm. Wrong answers use up the 90 s in 30 pauses; a failing command gets 15 pauses,
// 45 s, with the rest of the limit going to retries.
INSTANTIATE_TEST_SUITE_P(Cases, BootWait,
                         ::testing::Values(BootCase{"one_and_line_break", "1\n", 90, true, 0},
                                           BootCase{"one_between_blanks", " 1 ", 90, true, 0},
                                           BootCase{"zero", "0", 90, false, 90},
                                           BootCase{"empty", "", 90, false, 90},
                                           BootCase{"ten", "10", 90, false, 90},
                                           BootCase{"command_fails", std::nullopt, 90, false, 45},
                                           BootCase{"no_time_at_all", "1", 0, false, 0},
                                           BootCase{"negative_time", "1", -5, false, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RecoveryTest, BootConfirmedAfterThirtySecondsEndsTheWaitAtOnce) {
  RavelinAdb& bot = make_engine(settings_with({}));
  device->set_shell_output(SERIAL, BOOT_PROPERTY, "0");
  // The hook sees the time after the pause, so the answer changes at the end of the tenth one.
  clock->set_on_sleep([this](double) {
    if (clock->elapsed() >= 30) device->set_shell_output(SERIAL, BOOT_PROPERTY, "1\n");
  });

  EXPECT_TRUE(bot._wait_android_boot_completed());

  EXPECT_TRUE(sleeps_match(clock->sleeps(), repeated(3.0, 10)));
  // One command more than pauses, as the first poll comes at once: at 0, 3, ... 30 s.
  EXPECT_EQ(device->count(AdbOp::shell), 11U);
  EXPECT_TRUE(logged().empty());
}

// A restart seen from outside: whether the player still runs and when its device returns, against
// the log, the time spent, the launches and the result.
struct RestartCase {
  const char* name;
  bool player_running;
  double device_back_at;  // negative: never
  std::string boot_answer;
  std::vector<std::string> lines;
  double slept;
  int launches;
  bool result;
};

class RestartAndWait : public RecoveryTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartAndWait, LaunchesOnlyAMissingPlayerThenWaitsForItsDevice) {
  const RestartCase& c = GetParam();
  // The engine is built while the device is still there; the device is taken away only afterwards,
  // as when a working link breaks.
  RavelinAdb& bot = make_engine(settings_with({}));
  player_running = c.player_running;
  device_away_for(c.device_back_at, c.boot_answer);

  EXPECT_EQ(bot.restart_bluestacks_and_wait(), c.result);

  EXPECT_EQ(logged(), c.lines);
  EXPECT_DOUBLE_EQ(clock->total_slept(), c.slept);
  EXPECT_EQ(player_launches, c.launches);
}

const std::string SEEMS_UP =
    "ℹ️ BlueStacks çalışıyor görünüyor ama ADB yanıt vermiyor, biraz bekleniyor...";
const std::string WAS_DOWN = "♻️ BlueStacks kapanmış, yeniden başlatılıyor...";
const std::string PORT_UP = "✅ ADB portu ayağa kalktı, Android'in açılması bekleniyor...";
const std::string NOT_CONFIRMED =
    "⚠️ Android açılış onayı alınamadı, yine de devam ediliyor.";
const std::string NEVER_CAME = "❌ BlueStacks belirlenen sürede açılamadı.";

// A device back at 30 s fails two tries, logs two numbered lines and ends at 35 s, since 5 s more
// pass once it is back. Back at 10 s with the boot never confirmed, the total is 10 + 5 + 90 = 105
// s, and the restart still counts as a success. Only a device that stays away through all 18 tries
// gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestartAndWait,
    ::testing::Values(
        RestartCase{"running_player_device_back_on_third_try", true, 30, "1\n",
                    concat({{SEEMS_UP}, numbered(RESTART_WAIT, 2, 18), {PORT_UP}}), 35, 0, true},
        RestartCase{"player_launched_boot_never_confirmed",
                    false,
                    10,
                    "0",
                    {WAS_DOWN, PORT_UP, NOT_CONFIRMED},
                    105,
                    1,
                    true},
        RestartCase{"device_never_back", true, -1, "1",
                    concat({{SEEMS_UP}, numbered(RESTART_WAIT, 18, 18), {NEVER_CAME}}), 180, 0,
                    false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RecoveryTest, FailedPlayerLaunchPassesOutOfTheRestartBeforeAnyWait) {
  EngineDeps d = deps();
  d.emulator.start = [] { throw std::runtime_error("HD-Player.exe bulunamadı"); };
  // Built by hand because make_engine() takes the working launch from deps(). The log is not
  // cleared here, so only its last line is compared below.
  RavelinAdb bot(settings_with({}), log_.callback(), make_bridge(), d);
  player_running = false;

  EXPECT_THROW(bot.restart_bluestacks_and_wait(), std::runtime_error);

  EXPECT_EQ(logged().back(), WAS_DOWN);
  // Also covers the construction, which must not have slept either.
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(RecoveryTest, ManualRestartLogsItsLineThenGivesTheRestartsResult) {
  RavelinAdb& bot = make_engine(settings_with({}));
  // Back within the first pause, so no numbered waiting line is expected.
  device_away_for(10);

  EXPECT_TRUE(bot.restart_bluestacks_now());

  EXPECT_EQ(logged(),
            (std::vector<std::string>{"🔁 Manuel BlueStacks yeniden başlatma tetiklendi...",
                                      SEEMS_UP, PORT_UP}));
}

// The link is looked after before the game: the first two fields break the link, the next two the
// game, and the run flag decides whether a missing game is launched.
struct WatchCase {
  const char* name;
  bool link_drops_once;    // the device misses one liveness test, a reconnect brings it back
  double device_away_for;  // 0: answers; negative: gone for good; else back after that long
  bool game_running;
  int launches_until_running;
  bool run_flag;
  std::vector<std::string> lines;
  bool result;
  double slept;
  int game_launches;
  bool game_asked;  // whether the game's process was looked at
};

class GameWatch : public RecoveryTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(GameWatch, BringsBackTheLinkAndTheGameWhenNeeded) {
  const WatchCase& c = GetParam();
  RavelinAdb& bot = make_engine(settings_with({}));
  // Overrides the flag that make_engine() set to true.
  bot.running = c.run_flag;
  game->app_running = c.game_running;
  game->launches_until_running = c.launches_until_running;
  // A single failed size query is enough for the watch to take the link as lost; the next one
  // succeeds, so a reconnect suffices.
  if (c.link_drops_once) device->fail_next(AdbOp::display_size, 1);
  if (c.device_away_for != 0) device_away_for(c.device_away_for);

  EXPECT_EQ(bot.ensure_coc_running(), c.result);

  EXPECT_EQ(logged(), c.lines);
  EXPECT_DOUBLE_EQ(clock->total_slept(), c.slept);
  EXPECT_EQ(game->launches(), c.game_launches);
  bool asked = false;
  // Tells a watch that stopped at the link from one that got as far as the game.
  for (const std::string& command : device->shell_commands())
    asked = asked || command == std::string("pidof ") + COC_PACKAGE;
  EXPECT_EQ(asked, c.game_asked);
}

const std::string LINK_LOST = "⚠️ ADB bağlantısı koptu, yeniden bağlanılıyor...";
const std::string GAME_GONE = "♻️ Clash of Clans kapanmış, giriş yapılıyor...";
const std::string GAME_UP = "✅ Clash of Clans açıldı, oturum yükleniyor...";

// With the run flag off, a missing game is logged but not launched, and the result is false. Five
// launches in vain take 60 s, 12 s each; a game up on the third takes 36 s and 8 s more. A device
// back at 20 s fails one restart try and ends at 20 + 5 = 25 s. When the restart fails as well,
// the watch returns false without asking for the game's process.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameWatch,
    ::testing::Values(
        WatchCase{"all_well", false, 0, true, 1, true, {}, true, 0, 0, true},
        WatchCase{
            "game_gone_and_stopped", false, 0, false, 1, false, {GAME_GONE}, false, 0, 0, true},
        WatchCase{"game_up_on_third_launch", false, 0, false, 3, true,
                  concat({{GAME_GONE}, numbered(GAME_WAIT, 2, 5), {GAME_UP}}), true, 44, 3, true},
        WatchCase{"game_never_up", false, 0, false, 99, true,
                  concat({{GAME_GONE}, numbered(GAME_WAIT, 5, 5), {"❌ Clash of Clans açılamadı."}}),
                  false, 60, 5, true},
        WatchCase{"link_back_by_reconnect", true, 0, true, 1, true, {LINK_LOST}, true, 0, 0, true},
        WatchCase{"link_back_by_restart", false, 20, true, 1, true,
                  concat({{LINK_LOST, SEEMS_UP}, numbered(RESTART_WAIT, 1, 18), {PORT_UP}}), true,
                  25, 0, true},
        WatchCase{"link_and_emulator_gone", false, -1, true, 1, true,
                  concat({{LINK_LOST, SEEMS_UP}, numbered(RESTART_WAIT, 18, 18), {NEVER_CAME}}),
                  false, 180, 0, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ravelin::testing
