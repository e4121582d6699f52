#pragma once
// One bot run without a window, as the panel's Start and worker would do it: the settings file
// read with Start's checks, the connection, the engine, its run, and the stats record as the
// closing line.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/run_control/cancellable_clock.h"
#include "gui_adb/run_control/run_environment.h"
#include "gui_adb/run_control/run_sequence.h"

namespace ravelin::run_control {

inline constexpr const char* STOP_REQUESTED_LINE = "⏹ Durdurma sinyali gönderildi...";

class HeadlessRun {
 public:
  // `environment.program_folder` holds the settings file and the templates. `battles`, when
  // given, replaces the file's "repeat" for this run.
  HeadlessRun(RunEnvironment environment, std::optional<std::int64_t> battles, LogCallback log);

  // Blocks for the whole run. 0 when the run ended (also when stopped); 1 after a settings
  // error or "❌ Bağlantı kurulamadı: ...".
  int run();

  // Any thread, any number of times. While connecting: cuts the connection's waits short.
  // Once the engine runs: its stop(), the run ending at its next look at the flag.
  void request_stop();

  // The engine once built (for tests and the statistics).
  std::shared_ptr<RavelinAdb> engine() const;

 private:
  RunEnvironment environment_;
  std::optional<std::int64_t> battles_;
  LogCallback log_;
  std::shared_ptr<CancellableClock> cancellable_;
  mutable std::mutex mutex_;
  std::shared_ptr<RavelinAdb> engine_;
  bool stop_requested_ = false;
  bool stop_logged_ = false;
};

}  // namespace ravelin::run_control
