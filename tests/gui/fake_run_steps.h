#pragma once
// Run steps on a fake device: a connect that can be held or made to fail, engines built over
// a FakeAdbClient on virtual time, and a run that plays the real run loop over scripted
// battles, each one waiting until the test lets it through (or the run flag drops).
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/run_control/run_steps.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_ocr.h"
#include "tests/support/scripted_random.h"

namespace ravelin::gui::testing {

inline constexpr const char* DEVICE_SERIAL = "127.0.0.1:5555";

class FakeRunSteps final : public RunSteps {
 public:
  explicit FakeRunSteps(std::filesystem::path program_folder)
      : program_folder_(std::move(program_folder)) {
    device->add_device(DEVICE_SERIAL, {1600, 900});
    device->set_shell_output(DEVICE_SERIAL, "getprop sys.boot_completed", "1\n");
  }

  // --- what the test steers ----------------------------------------------------------------
  // While held, connect waits (it gives up after a minute so that a failed test cannot hang).
  void hold_connect(bool held) {
    {
      std::lock_guard lock(mutex_);
      connect_held_ = held;
    }
    changed_.notify_all();
  }
  void fail_connect(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    connect_error_ = std::move(message);
  }
  // Lets `count` more battles of the fake run loop finish, each one won.
  void allow_battles(int count) {
    {
      std::lock_guard lock(mutex_);
      battles_allowed_ += count;
    }
    changed_.notify_all();
  }
  // The run's battles raise, the link never comes back, and the emulator restart raises
  // `message`, which leaves the run loop.
  void fail_run(std::string message) {
    std::lock_guard lock(mutex_);
    run_error_ = std::move(message);
  }
  void release_everything() {
    {
      std::lock_guard lock(mutex_);
      connect_held_ = false;
      battles_allowed_ = 1'000'000;
    }
    changed_.notify_all();
  }

  // --- what the test reads -----------------------------------------------------------------
  std::vector<std::string> connect_serials() const {
    std::lock_guard lock(mutex_);
    return connect_serials_;
  }
  int connects_started() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(connect_serials_.size());
  }
  std::vector<EngineSettings> built_settings() const {
    std::lock_guard lock(mutex_);
    return built_settings_;
  }
  int engines_built() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(built_settings_.size());
  }
  int runs_started() const {
    std::lock_guard lock(mutex_);
    return runs_started_;
  }
  int runs_ended() const {
    std::lock_guard lock(mutex_);
    return runs_ended_;
  }
  int player_launches() const {
    std::lock_guard lock(mutex_);
    return player_launches_;
  }

  // --- RunSteps ----------------------------------------------------------------------------
  std::unique_ptr<AdbBridge> connect(const std::string& serial, const LogCallback&) override {
    std::unique_lock lock(mutex_);
    connect_serials_.push_back(serial);
    changed_.wait_for(lock, std::chrono::minutes(1), [this] { return !connect_held_; });
    if (connect_error_) throw std::runtime_error(*connect_error_);
    lock.unlock();
    return std::make_unique<AdbBridge>(std::make_unique<ravelin::testing::FakeAdbClient>(device),
                                       DEVICE_SERIAL, BridgeDeps{clock, random});
  }

  std::shared_ptr<RavelinAdb> build_engine(EngineSettings settings, LogCallback log,
                                           std::unique_ptr<AdbBridge> bridge) override {
    {
      std::lock_guard lock(mutex_);
      built_settings_.push_back(settings);
    }
    EngineDeps deps;
    deps.clock = clock;
    deps.random = random;
    deps.program_folder = program_folder_;
    deps.ocr = std::make_shared<ravelin::testing::ScriptedOcr>();
    deps.emulator.is_running = [] { return true; };
    deps.emulator.start = [] { throw std::runtime_error("no player in this test"); };
    return std::make_shared<RavelinAdb>(std::move(settings), std::move(log), std::move(bridge),
                                        std::move(deps));
  }

  // The real loop; each battle adds 1,234,567 gold, 2,000 elixir and 30 dark elixir.
  void run_engine(RavelinAdb& engine) override {
    {
      std::lock_guard lock(mutex_);
      ++runs_started_;
    }
    std::optional<std::string> error;
    {
      std::lock_guard lock(mutex_);
      error = run_error_;
    }
    RunLoopSteps steps;
    steps.attack_cycle = [this, &engine, error]() -> bool {
      if (error) throw std::runtime_error("ekran yok");
      return scripted_battle(engine);
    };
    steps.upgrade_walls = [] {};
    steps.reconnect = [error] { return !error; };
    steps.restart_emulator = [error]() -> bool {
      if (error) throw std::runtime_error(*error);
      return true;
    };
    try {
      engine.run_with(steps);
    } catch (...) {
      count_run_end();
      throw;
    }
    count_run_end();
  }

  bool is_bluestacks_running() override {
    std::lock_guard lock(mutex_);
    return player_running_;
  }
  void start_bluestacks() override {
    std::lock_guard lock(mutex_);
    if (player_error_) throw std::runtime_error(*player_error_);
    ++player_launches_;
  }
  void set_player(bool running, std::optional<std::string> launch_error = std::nullopt) {
    std::lock_guard lock(mutex_);
    player_running_ = running;
    player_error_ = std::move(launch_error);
  }

  const std::shared_ptr<ravelin::testing::FakeAdbState> device =
      std::make_shared<ravelin::testing::FakeAdbState>();
  const std::shared_ptr<ravelin::testing::FakeClock> clock =
      std::make_shared<ravelin::testing::FakeClock>();
  const std::shared_ptr<ravelin::testing::ScriptedRandom> random =
      std::make_shared<ravelin::testing::ScriptedRandom>();

 private:
  bool scripted_battle(RavelinAdb& engine) {
    std::unique_lock lock(mutex_);
    // The flag is cleared without a notification: look at it every few milliseconds.
    while (battles_allowed_ == 0 && engine.running) {
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (!engine.running) return false;
    --battles_allowed_;
    engine.total_gold += 1'234'567;
    engine.total_elixir += 2'000;
    engine.total_dark += 30;
    ++engine.battle_count;
    return true;
  }

  void count_run_end() {
    std::lock_guard lock(mutex_);
    ++runs_ended_;
  }

  std::filesystem::path program_folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool connect_held_ = false;
  std::optional<std::string> connect_error_;
  std::optional<std::string> run_error_;
  int battles_allowed_ = 0;
  std::vector<std::string> connect_serials_;
  std::vector<EngineSettings> built_settings_;
  int runs_started_ = 0;
  int runs_ended_ = 0;
  bool player_running_ = true;
  std::optional<std::string> player_error_;
  int player_launches_ = 0;
};

}  // namespace ravelin::gui::testing
