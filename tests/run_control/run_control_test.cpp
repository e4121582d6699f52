/*
 * Checks what lies between the run settings and a running engine: to_engine_settings carries the
 * settings over, parse_server_address reads host and port, and RunContext supplies the clock and
 * opens the connection. RunContext takes its outside parts from a RunEnvironment, so the tests put
 * in a fake clock and a fake emulator, and the long wait for a connection passes in virtual time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "bot_engine_adb/recovery.h"
#include "gui_adb/run_control/engine_settings.h"
#include "gui_adb/run_control/run_environment.h"
#include "tests/support/fake_clock.h"

namespace ravelin::run_control {
namespace {

// Zeros, a negative threshold and an empty serial are expected to pass through unchanged: the
// conversion does not clamp them or fill in defaults.
TEST(EngineSettingsTest, EveryValueOfStartReachesTheEngine) {
  settings::RunSettings run;
  run.gold_threshold = 1'000'000;
  run.elixir_threshold = 900'000;
  run.dark_threshold = -5;
  run.min_battle_time = 30;
  run.max_battle_time = 40;
  run.repeat_count = 0;
  run.serial = "";
  run.selected_troops = {"barbar", "şifacı"};
  run.selected_heroes = {};
  run.selected_spells = {"yildirim"};
  run.wall_upgrade_enabled = true;
  run.wall_upgrade_interval = 0;
  run.deploy_points = std::vector<settings::DropPoint>{{10, 20}, {1599, 899}};

  const EngineSettings engine = to_engine_settings(run);
  EXPECT_EQ(engine.gold_threshold, 1'000'000);
  EXPECT_EQ(engine.elixir_threshold, 900'000);
  EXPECT_EQ(engine.dark_threshold, -5);
  EXPECT_EQ(engine.min_battle_time, 30);
  EXPECT_EQ(engine.max_battle_time, 40);
  EXPECT_EQ(engine.repeat_count, 0);
  EXPECT_EQ(engine.serial, "");
  // The three lists are optional on the engine's side, so they are checked before being
  // dereferenced.
  ASSERT_TRUE(engine.selected_troops && engine.selected_heroes && engine.selected_spells);
  EXPECT_EQ(*engine.selected_troops, (std::vector<std::string>{"barbar", "şifacı"}));
  // An empty list is "none of that kind", not "every template".
  EXPECT_TRUE(engine.selected_heroes->empty());
  EXPECT_EQ(*engine.selected_spells, std::vector<std::string>{"yildirim"});
  EXPECT_TRUE(engine.wall_upgrade_enabled);
  EXPECT_EQ(engine.wall_upgrade_interval, 0);
  ASSERT_TRUE(engine.deploy_points);
  EXPECT_EQ(*engine.deploy_points, (std::vector<cv::Point>{{10, 20}, {1599, 899}}));
}

// No drop points at all gives an unset optional, while an empty list gives a set one that holds
// nothing, so the engine can tell the two apart.
TEST(EngineSettingsTest, AbsentAndEmptyDropPointsStayApart) {
  settings::RunSettings run;
  EXPECT_FALSE(to_engine_settings(run).deploy_points);
  run.deploy_points = std::vector<settings::DropPoint>{};
  ASSERT_TRUE(to_engine_settings(run).deploy_points);
  EXPECT_TRUE(to_engine_settings(run).deploy_points->empty());
}

TEST(ServerAddressTest, ParsesHostAndPortOrRefuses) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
  };
  // The last colon separates the port, so "::1:65535" gives the host "::1". Ports run from 1 to
  // 65535, and the digits must reach the end of the text: "50a" is refused.
  const Case cases[] = {
      {"127.0.0.1:5037", true, "127.0.0.1", 5037},
      {"localhost:1", true, "localhost", 1},
      {"::1:65535", true, "::1", 65535},
      {"127.0.0.1", false, "", 0},
      {":5037", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:50a", false, "", 0},
      {"host:-1", false, "", 0},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_server_address(c.text);
    EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
    // A wrong verdict is already reported above; this keeps an empty result from being
    // dereferenced.
    if (parsed && c.valid) {
      EXPECT_EQ(parsed->host, c.host) << c.text;
      EXPECT_EQ(parsed->port, c.port) << c.text;
    }
  }
}

TEST(RunContextTest, TimeScaleShortensEveryPause) {
  auto fake = std::make_shared<testing::FakeClock>();
  RunEnvironment environment;
  environment.base_clock = fake;
  environment.time_scale = 20;
  RunContext context(environment);
  context.clock()->sleep_for(Seconds(10));
  // 10 s divided by the scale of 20 is 0.5 s on the base clock.
  EXPECT_DOUBLE_EQ(fake->monotonic(), 0.5);

  environment.time_scale = 1;
  // At scale 1 the base clock itself comes back, not a wrapper around it.
  EXPECT_EQ(RunContext(environment).clock(), fake);
}

TEST(RunContextTest, RefusesATimeScaleThatIsNotAPositiveNumber) {
  // Comparisons such as scale <= 0 are false for NaN, so that check alone would let it through,
  // and dividing by infinity would shrink a pause to nothing.
  for (double scale : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    RunEnvironment environment;
    environment.time_scale = scale;
    // The braces matter: RunContext(environment); would declare a new variable named environment
    // instead of building a context from it.
    EXPECT_THROW(RunContext{environment}, std::invalid_argument) << scale;
  }
}

// No server on the chosen port: the connection launches the environment's emulator once and
// gives up after its tries, all on the environment's clock.
TEST(RunContextTest, ConnectUsesTheEnvironmentsServerEmulatorAndClock) {
  auto fake = std::make_shared<testing::FakeClock>();
  RunEnvironment environment;
  environment.base_clock = fake;
  environment.server = {"127.0.0.1", 9};  // discard port: nothing listens
  int launches = 0;
  environment.emulator.is_running = [] { return false; };
  environment.emulator.start = [&] { ++launches; };
  RunContext context(environment);
  std::vector<std::string> lines;
  try {
    context.connect("127.0.0.1:5555", [&](std::string_view line) { lines.emplace_back(line); });
    FAIL() << "connected without a server";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), BOOT_TIMEOUT_MESSAGE);
  }
  EXPECT_EQ(launches, 1);
  // The tries use up at least 180 s of virtual time before the connection gives up.
  EXPECT_GE(fake->monotonic(), 180.0);
}

}  // namespace
}  // namespace ravelin::run_control
