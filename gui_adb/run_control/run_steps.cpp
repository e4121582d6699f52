/*
 * Puts the panel's step interface over one RunContext, which does the connecting and building,
 * while a run goes straight to the engine.
 */
#include "gui_adb/run_control/run_steps.h"

#include <utility>

namespace ravelin::gui {
namespace {

class ContextRunSteps final : public RunSteps {
 public:
  explicit ContextRunSteps(run_control::RunEnvironment environment)
      : context_(std::move(environment)) {}

  std::unique_ptr<AdbBridge> connect(const std::string& serial, const LogCallback& log) override {
    return context_.connect(serial, log);
  }
  std::shared_ptr<RavelinAdb> build_engine(EngineSettings settings, LogCallback log,
                                           std::unique_ptr<AdbBridge> bridge) override {
    return context_.build_engine(std::move(settings), std::move(log), std::move(bridge));
  }
  void run_engine(RavelinAdb& engine) override { engine.run(); }
  // Asks the emulator control kept in the context's environment, so a replaced control is the one
  // that answers.
  bool is_bluestacks_running() override { return context_.environment().emulator.is_running(); }
  void start_bluestacks() override { context_.environment().emulator.start(); }

 private:
  run_control::RunContext context_;
};

}  // namespace

// The context is constructed here, so a bad time scale throws before any step can be called.
std::shared_ptr<RunSteps> run_steps_through(run_control::RunEnvironment environment) {
  return std::make_shared<ContextRunSteps>(std::move(environment));
}

}  // namespace ravelin::gui
