#pragma once
// Where a bot run finds its device and how fast its time runs, and the two steps every run
// begins with: connect (launching the emulator when no device answers), then build the engine.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bot_engine_adb/emulator_control.h"
#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/run_control/battle_history.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace ravelin::run_control {

inline constexpr const char* DEFAULT_SERVER_HOST = "127.0.0.1";
inline constexpr int DEFAULT_SERVER_PORT = 5037;

struct ServerAddress {
  std::string host = DEFAULT_SERVER_HOST;
  int port = DEFAULT_SERVER_PORT;
};

// "HOST:PORT" with a port of 1 to 65535; none for anything else.
std::optional<ServerAddress> parse_server_address(std::string_view text);

struct RunEnvironment {
  ServerAddress server;
  // Every pause of the engine and the bridge divided by this; above 1 only for tests and dry
  // runs against a simulator sped up by the same factor.
  double time_scale = 1.0;
  std::filesystem::path program_folder;           // empty: the running program's folder
  EmulatorControl emulator;                       // default: the real player
  std::shared_ptr<Clock> base_clock;              // empty: the system clock
  std::shared_ptr<Random> random;                 // empty: the system random source
  std::shared_ptr<BattleHistory> battle_history;  // empty: no history kept
  // Searches on measured FFT plans, remembered in the program folder's FFTW_WISDOM_FILE: the
  // first run of a display size spends seconds measuring, every later one saves a third of its
  // CPU. Off, plans are estimated at once (tests, which meet many sizes once each).
  bool measured_plans = false;
};

inline constexpr const char* FFTW_WISDOM_FILE = "fftw_wisdom.txt";

class RunContext {
 public:
  // Throws std::invalid_argument for a time scale that is not finite and above 0.
  explicit RunContext(RunEnvironment environment);

  // connect_with_recovery through the environment's server, emulator and clock.
  std::unique_ptr<AdbBridge> connect(const std::string& serial, const LogCallback& log) const;
  std::shared_ptr<RavelinAdb> build_engine(EngineSettings settings, LogCallback log,
                                           std::unique_ptr<AdbBridge> bridge) const;

  const std::shared_ptr<Clock>& clock() const { return clock_; }
  BridgeFactory bridge_factory() const;
  const RunEnvironment& environment() const { return environment_; }

 private:
  RunEnvironment environment_;
  std::shared_ptr<Clock> clock_;
};

}  // namespace ravelin::run_control
