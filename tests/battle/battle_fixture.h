#pragma once
// An engine over the scripted game: virtual time, scripted chance for the engine, taps without
// jitter, a temporary program folder and the log lines collected.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "tests/battle/fake_game.h"
#include "tests/support/device_serial.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {

// Opponents' loot below and above the tests' loot rules.
inline const Loot POOR{100000, 50000, 0};
inline const Loot RICH{600000, 200000, 3000};

// "{prefix}({n}/{total})" for n = 1 ... count: the log's numbered lines.
inline std::vector<std::string> numbered(const std::string& prefix, int count, int total) {
  std::vector<std::string> out;
  for (int n = 1; n <= count; ++n)
    out.push_back(prefix + "(" + std::to_string(n) + "/" + std::to_string(total) + ")");
  return out;
}

inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Drop points on the battlefield, away from every button and card.
inline std::vector<cv::Point> four_drop_points() {
  return {{400, 300}, {500, 320}, {600, 340}, {700, 360}};
}

// The bridge's jitter drawn as 0, so taps land on the engine's points.
class NoJitter final : public Random {
 public:
  std::int64_t uniform_int(std::int64_t lo, std::int64_t hi) override { return (lo + hi) / 2; }
  double uniform_real(double lo, double) override { return lo; }
};

class BattleTest : public ::testing::Test {
 protected:
  explicit BattleTest(cv::Size screen_size = {1600, 900})
      : game(std::make_shared<FakeGame>(device, SERIAL, clock, program.path() / "images_adb",
                                        screen_size)) {
    device->add_device(SERIAL, {screen_size.width, screen_size.height});
  }

  std::unique_ptr<AdbBridge> make_bridge() {
    return std::make_unique<AdbBridge>(std::make_unique<FakeAdbClient>(device), SERIAL,
                                       BridgeDeps{clock, std::make_shared<NoJitter>()});
  }

  EngineDeps deps() {
    EngineDeps d;
    d.clock = clock;
    d.random = random;
    d.program_folder = program.path();
    d.ocr = game;
    d.emulator.is_running = [this] { return player_running; };
    d.emulator.start = [this] {
      ++player_launches;
      player_running = true;
    };
    return d;
  }

  static EngineSettings settings_with(std::vector<std::string> troops,
                                      std::vector<std::string> spells = {},
                                      std::vector<std::string> heroes = {}) {
    EngineSettings s;
    s.deploy_points = four_drop_points();
    s.selected_troops = std::move(troops);
    s.selected_spells = std::move(spells);
    s.selected_heroes = std::move(heroes);
    return s;
  }

  // The engine with its run flag set, as the run loop leaves it; the construction's lines and
  // calls are not part of what a test looks at.
  RavelinAdb& make_engine(EngineSettings settings) {
    engine =
        std::make_unique<RavelinAdb>(std::move(settings), log_.callback(), make_bridge(), deps());
    engine->running = true;
    clear_log();
    device->clear_calls();
    return *engine;
  }

  std::vector<std::string> logged() { return log_.lines(); }
  void clear_log() { log_.clear(); }
  // The lines from the first one equal to `first` on (empty when it was not logged).
  std::vector<std::string> logged_from(const std::string& first) { return log_.from(first); }
  std::size_t count_lines(const std::string& line) { return log_.count(line); }

  TempFolder program;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
  std::shared_ptr<FakeAdbState> device = std::make_shared<FakeAdbState>();
  std::shared_ptr<FakeGame> game;
  bool player_running = true;
  int player_launches = 0;
  std::unique_ptr<RavelinAdb> engine;
  LogRecorder log_;
};

}  // namespace ravelin::testing
