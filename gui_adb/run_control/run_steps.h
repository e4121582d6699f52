#pragma once
// What a bot run and the panel's own emulator restart do to the world: connect, build the
// engine, run it, look for and launch the player. The panel's threads call these only; tests
// put fakes here.
#include <memory>
#include <string>

#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/run_control/run_environment.h"

namespace ravelin::gui {

class RunSteps {
 public:
  virtual ~RunSteps() = default;

  // connect_with_recovery: a connected bridge, or a raised error with a message.
  virtual std::unique_ptr<AdbBridge> connect(const std::string& serial, const LogCallback& log) = 0;
  virtual std::shared_ptr<RavelinAdb> build_engine(EngineSettings settings, LogCallback log,
                                                   std::unique_ptr<AdbBridge> bridge) = 0;
  // Returns when the run has ended.
  virtual void run_engine(RavelinAdb& engine) = 0;
  virtual bool is_bluestacks_running() = 0;
  // Launches the player without waiting; throws when it cannot be launched.
  virtual void start_bluestacks() = 0;
};

// The real steps, through a RunContext over `environment`. Throws std::invalid_argument for a
// time scale that is not finite and above 0.
std::shared_ptr<RunSteps> run_steps_through(run_control::RunEnvironment environment);

}  // namespace ravelin::gui
