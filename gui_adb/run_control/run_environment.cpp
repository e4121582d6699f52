/*
 * Builds the working parts of a run, the clock, the device bridge and the engine, from one
 * description of its surroundings. A context settles its clock once on construction and hands that
 * same clock to the bridges, the recovery and the engine, so their pauses all follow one time
 * scale. The caller first connects, then passes the resulting bridge on to have the engine built.
 */
#include "gui_adb/run_control/run_environment.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "bot_engine_adb/recovery.h"
#include "bot_engine_adb/template_search/template_search.h"
#include "platform/process.h"
#include "platform/scaled_clock.h"

namespace ravelin::run_control {

// Splits at the last colon, so "::1:5037" gives host "::1" and port 5037. An empty host, an empty
// port, trailing characters and port 65536 all yield nullopt.
std::optional<ServerAddress> parse_server_address(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view port_text = text.substr(colon + 1);
  int port = 0;
  const auto [end, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (error != std::errc{} || end != port_text.data() + port_text.size() || port < 1 ||
      port > 65535) {
    return std::nullopt;
  }
  return ServerAddress{std::string(text.substr(0, colon)), port};
}

namespace {

// The scale is checked before any use, so a bad one makes the RunContext constructor throw.
std::shared_ptr<Clock> run_clock(const RunEnvironment& environment) {
  std::shared_ptr<Clock> base = environment.base_clock ? environment.base_clock : system_clock();
  if (!std::isfinite(environment.time_scale) || environment.time_scale <= 0) {
    throw std::invalid_argument("time scale must be a number above 0");
  }
  if (environment.time_scale == 1.0) return base;
  return std::make_shared<ScaledClock>(std::move(base), environment.time_scale);
}

}  // namespace

// clock_ is computed from the member, as the parameter has been moved from by then; environment_
// must therefore be declared before clock_ in the class.
RunContext::RunContext(RunEnvironment environment)
    : environment_(std::move(environment)), clock_(run_clock(environment_)) {}

// Captures copies, not `this`, so the factory stays usable after the context is gone.
BridgeFactory RunContext::bridge_factory() const {
  return [server = environment_.server, clock = clock_,
          random = environment_.random](const std::string& serial) {
    return std::make_unique<AdbBridge>(serial, server.host, server.port, BridgeDeps{clock, random});
  };
}

std::unique_ptr<AdbBridge> RunContext::connect(const std::string& serial,
                                               const LogCallback& log) const {
  log(emulator_location_line());
  RecoveryDeps deps;
  deps.make_bridge = bridge_factory();
  deps.emulator = environment_.emulator;
  deps.clock = clock_;
  return connect_with_recovery(serial, log, 18, deps);
}

std::shared_ptr<RavelinAdb> RunContext::build_engine(EngineSettings settings, LogCallback log,
                                                     std::unique_ptr<AdbBridge> bridge) const {
  if (environment_.measured_plans) {
    const std::filesystem::path& given = environment_.program_folder;
    measure_search_plans((given.empty() ? platform::program_folder() : given) / FFTW_WISDOM_FILE);
  }
  EngineDeps deps;
  deps.clock = clock_;
  deps.random = environment_.random;
  deps.program_folder = environment_.program_folder;
  deps.emulator = environment_.emulator;
  deps.make_bridge = bridge_factory();
  // The callback gets its own use of `log` here, before the return statement moves it into the
  // engine.
  if (environment_.battle_history)
    deps.battle_record = battle_callback(environment_.battle_history, log);
  return std::make_shared<RavelinAdb>(std::move(settings), std::move(log), std::move(bridge),
                                      std::move(deps));
}

}  // namespace ravelin::run_control
