/*
 * Builds a RavelinAdb that tests can drive without a real device. make_engine wires it to a
 * WallGame, which also serves as its OCR, and to a fake device, clock and random source that the
 * fixture keeps hold of. A test prepares these objects, runs the engine and then reads the same
 * objects and the log.
 */
#pragma once
// An engine over the scripted wall game: virtual time, scripted chance, taps without jitter, a
// temporary program folder and the log lines collected (from any thread).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/ravelin_adb.h"
#include "tests/runloop/wall_game.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {

inline constexpr const char* WALL_SERIAL = "127.0.0.1:5555";

// The bridge's tap jitter drawn as 0.
class CentredTaps final : public Random {
 public:
  // For a range symmetric about 0, such as -5 to 5, the middle is 0.
  std::int64_t uniform_int(std::int64_t lo, std::int64_t hi) override { return (lo + hi) / 2; }
  double uniform_real(double lo, double) override { return lo; }
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest()
      : game(std::make_shared<WallGame>(device, WALL_SERIAL, program.path() / "images_adb")) {
    device->add_device(WALL_SERIAL, {1600, 900});
  }

  RavelinAdb& make_engine(EngineSettings settings = {}) {
    // Selections passed in by the caller are overwritten with empty lists.
    settings.selected_troops = std::vector<std::string>{};
    settings.selected_heroes = std::vector<std::string>{};
    settings.selected_spells = std::vector<std::string>{};
    EngineDeps deps;
    deps.clock = clock;
    deps.random = random;
    deps.program_folder = program.path();
    deps.ocr = game;
    deps.emulator.is_running = [] { return true; };
    deps.emulator.start = [] {};
    engine = std::make_unique<RavelinAdb>(
        std::move(settings), log_.callback(),
        std::make_unique<AdbBridge>(std::make_unique<FakeAdbClient>(device), WALL_SERIAL,
                                    BridgeDeps{clock, std::make_shared<CentredTaps>()}),
        deps);
    // Drops what construction logged and sent, so a test sees only what happens afterwards.
    clear_log();
    device->clear_calls();
    return *engine;
  }

  std::vector<std::string> logged() { return log_.lines(); }
  void clear_log() { log_.clear(); }
  std::size_t count_lines(const std::string& line) { return log_.count(line); }
  bool has_line(const std::string& line) { return log_.has(line); }

  // The constructor's initializer for game uses program and device, so both must stay declared
  // above it.
  TempFolder program;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
  std::shared_ptr<FakeAdbState> device = std::make_shared<FakeAdbState>();
  std::shared_ptr<WallGame> game;
  std::unique_ptr<RavelinAdb> engine;
  LogRecorder log_;
};

}  // namespace ravelin::testing
