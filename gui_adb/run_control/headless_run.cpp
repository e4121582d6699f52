#include "gui_adb/run_control/headless_run.h"

#include <exception>
#include <optional>
#include <utility>

#include "bot_engine_adb/template_catalogue.h"
#include "gui_adb/run_control/engine_settings.h"
#include "gui_adb/run_control/run_sequence.h"
#include "gui_adb/run_control/stats_line.h"
#include "gui_adb/settings/run_settings.h"
#include "gui_adb/settings/settings_file.h"
#include "platform/process.h"

namespace ravelin::run_control {
namespace {

// The error box's text has the file on a line of its own; a log line must stay one line.
std::string error_on_one_line(std::string text) {
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " — ");
  return text;
}

// Only the connection's waits are cut short by a stop; the engine looks at its own run flag.
class ArmedWhileConnecting {
 public:
  explicit ArmedWhileConnecting(CancellableClock& clock) : clock_(clock) { clock_.set_armed(true); }
  ArmedWhileConnecting(const ArmedWhileConnecting&) = delete;
  ArmedWhileConnecting& operator=(const ArmedWhileConnecting&) = delete;
  ~ArmedWhileConnecting() { clock_.set_armed(false); }

 private:
  CancellableClock& clock_;
};

}  // namespace

HeadlessRun::HeadlessRun(RunEnvironment environment, std::optional<std::int64_t> battles,
                         LogCallback log)
    : environment_(std::move(environment)), battles_(battles), log_(std::move(log)) {
  if (environment_.program_folder.empty()) environment_.program_folder = platform::program_folder();
  cancellable_ = std::make_shared<CancellableClock>(
      environment_.base_clock ? environment_.base_clock : system_clock());
  environment_.base_clock = cancellable_;
}

std::shared_ptr<RavelinAdb> HeadlessRun::engine() const {
  std::lock_guard lock(mutex_);
  return engine_;
}

void HeadlessRun::request_stop() {
  cancellable_->cancel();
  std::shared_ptr<RavelinAdb> engine;
  bool log_now = false;
  {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
    engine = engine_;
    log_now = engine == nullptr && !stop_logged_;
    if (log_now) stop_logged_ = true;
  }
  if (log_now) log_(STOP_REQUESTED_LINE);
  // A stop that came before run() raised the flag is repeated once the flag is up.
  if (engine && engine->running) engine->stop();
}

int HeadlessRun::run() {
  const std::filesystem::path& folder = environment_.program_folder;
  settings::RunSettings run_settings;
  try {
    const settings::UnitListings listings{list_available_troops(folder),
                                          list_available_heroes(folder),
                                          list_available_spells(folder)};
    const settings::FileRunSettings read =
        settings::run_settings_from_file(settings::config_path_in(folder), listings);
    if (!read.drop_point_warning.empty()) log_(read.drop_point_warning);
    run_settings = read.settings;
  } catch (const std::exception& e) {
    log_("❌ Hata: " + error_on_one_line(e.what()));
    return 1;
  }
  if (battles_) run_settings.repeat_count = *battles_;

  // Built inside the sequence: a bad time scale is a failed connection like any other.
  std::optional<RunContext> context;
  RunSequence sequence;
  sequence.connect = [&] {
    context.emplace(environment_);
    const ArmedWhileConnecting armed(*cancellable_);
    return context->connect(run_settings.serial, log_);
  };
  sequence.build_engine = [&](std::unique_ptr<AdbBridge> bridge) {
    return context->build_engine(to_engine_settings(run_settings), log_, std::move(bridge));
  };
  sequence.keep_engine = [this](const std::shared_ptr<RavelinAdb>& engine) {
    std::lock_guard lock(mutex_);
    engine_ = engine;
    return !stop_requested_;
  };
  sequence.run_engine = [](RavelinAdb& engine) { engine.run(); };
  const int status = connect_build_run(sequence, log_) ? 0 : 1;
  if (const std::shared_ptr<RavelinAdb> built = engine()) log_(stats_json_line(built->get_stats()));
  return status;
}

}  // namespace ravelin::run_control
