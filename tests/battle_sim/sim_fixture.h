#pragma once
// The engine against ravelin-devsim's game: a private adb server, the device with the game
// sped up SPEED times, its templates exported into a temporary program folder, and the
// engine on a clock sped up by the same factor, so both sides keep the same game time.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bot_engine_adb/ravelin_adb.h"
#include "platform/scaled_clock.h"
#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {

inline constexpr double SPEED = 10;

class BattleSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<PrivateAdbServer>(/*scan_emulator_ports=*/false);
    DevsimSettings settings;
    settings.adb_port = free_even_port();
    settings.seed = 7;
    settings.app = "game";
    settings.extra_args = {"--speed", std::to_string(SPEED),
                           // Battles end when the engine ends them, not by the game's clock.
                           "--app-option", "battle-time=3600",
                           // Some drops go astray, so the make-up taps have work to do.
                           "--app-option", "drop-loss=0.1"};
    if (game_running_at_start_)
      settings.extra_args.insert(settings.extra_args.end(), {"--app-option", "running=1"});
    devsim_ = std::make_unique<DevsimProcess>(RAVELIN_DEVSIM_PATH, settings);

    const ProcessResult exported =
        run_process({RAVELIN_DEVSIM_PATH, "export-templates", program_.path().string()},
                    RunOptions().within(std::chrono::seconds(120)));
    ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  }

  void TearDown() override {
    if (HasFailure() || std::getenv("RAVELIN_SHOW_LOG") != nullptr) {
      std::cout << "---- engine log ----\n";
      for (const std::string& line : logged()) std::cout << line << "\n";
    }
  }

  // Thresholds that turn down most of the game's seeded opponents (about six in seven).
  static EngineSettings battle_settings() {
    EngineSettings s;
    s.gold_threshold = 1'440'000;
    s.elixir_threshold = 1'440'000;
    s.dark_threshold = 0;
    s.min_battle_time = 10;
    s.max_battle_time = 10;
    s.repeat_count = 3;
    return s;  // every unit template of the folder, the default drop points
  }

  std::unique_ptr<AdbBridge> connect() {
    return std::make_unique<AdbBridge>(devsim_->serial(), "127.0.0.1", server_->port(),
                                       BridgeDeps{clock_, nullptr});
  }

  EngineDeps engine_deps() {
    EngineDeps d;
    d.clock = clock_;
    d.program_folder = program_.path();
    // The device process stands for the emulator's player here.
    d.emulator.is_running = [this] { return devsim_->running(); };
    d.emulator.start = [] { throw std::runtime_error("no emulator to launch in this test"); };
    return d;
  }

  LogCallback log_callback() { return log_.callback(); }

  std::unique_ptr<RavelinAdb> make_engine(EngineSettings settings = battle_settings()) {
    auto engine =
        std::make_unique<RavelinAdb>(std::move(settings), log_callback(), connect(), engine_deps());
    engine->running = true;  // as the run loop sets it
    return engine;
  }

  std::vector<std::string> logged() { return log_.lines(); }
  std::size_t count_lines_starting(const std::string& prefix) {
    return log_.count_starting(prefix);
  }

  bool game_running_at_start_ = true;
  TempFolder program_;
  std::shared_ptr<Clock> clock_ = std::make_shared<ScaledClock>(system_clock(), SPEED);
  std::unique_ptr<PrivateAdbServer> server_;
  std::unique_ptr<DevsimProcess> devsim_;
  LogRecorder log_;
};

// Loot of one event as the engine's totals count it.
struct LootSum {
  std::int64_t gold = 0, elixir = 0, dark = 0;
  void add(const nlohmann::json& loot) {
    gold += loot.at("gold").get<std::int64_t>();
    elixir += loot.at("elixir").get<std::int64_t>();
    dark += loot.at("dark").get<std::int64_t>();
  }
};

}  // namespace ravelin::testing
