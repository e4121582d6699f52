/*
 * Carries out a bot run from connection to engine, and a separate restart of the player and game.
 * Both report exceptions as log lines instead of letting them leave the worker.
 */
#include "gui_adb/bot_worker.h"
#include "platform/error_message.h"

#include <exception>
#include <utility>

namespace ravelin::gui {
namespace {

void connect_build_run(WorkerJob& job) {
  std::unique_ptr<AdbBridge> bridge = job.steps->connect(job.serial, job.log);
  // Stopped while connecting: this run builds nothing.
  if (job.ticket->cancelled()) return;
  // The bridge moves into the engine, as do the settings; the log is not moved, since the caller's
  // catch still needs it.
  std::shared_ptr<RavelinAdb> engine = job.steps->build_engine(
      std::move(job.settings), RunTicket::guard(job.ticket, job.log), std::move(bridge));
  if (!job.ticket->publish(engine, *job.bot)) return;
  job.steps->run_engine(*engine);
}

}  // namespace

void run_bot_worker(WorkerJob job) {
  try {
    connect_build_run(job);
  } catch (...) {
    job.log(CONNECT_FAILED + message_of(std::current_exception()));
  }
  // Reached after a finished run, an early return or a logged failure alike, so both callbacks are
  // posted in each case.
  job.gui->post(std::move(job.enable_start));
  job.gui->post(std::move(job.disable_stop));
}

// Failures pass to the caller; run_restart_action is the wrapper that logs them.
void restart_without_engine(RunSteps& steps, const std::string& serial, const LogCallback& log) {
  if (steps.is_bluestacks_running()) {
    log("ℹ️ BlueStacks zaten çalışıyor, kapatılıp yeniden açılıyor...");
  } else {
    log("♻️ BlueStacks başlatılıyor...");
  }
  // Nothing is closed first: what a launch does to a running instance is the player's affair.
  steps.start_bluestacks();
  const std::unique_ptr<AdbBridge> bridge = steps.connect(serial, log);
  // An app that is already running is left alone.
  if (!bridge->is_app_running(COC_PACKAGE)) {
    log("♻️ Clash of Clans açılıyor...");
    bridge->start_app(COC_PACKAGE);
    log("✅ Clash of Clans başlatma komutu gönderildi.");
  } else {
    log("✅ Clash of Clans zaten açık.");
  }
}

void run_restart_action(const std::function<void()>& action, const LogCallback& log) {
  try {
    action();
  } catch (...) {
    log(RESTART_FAILED + message_of(std::current_exception()));
  }
}

}  // namespace ravelin::gui
