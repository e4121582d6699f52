/*
 * Runs one bot session by filling a run sequence with callbacks for connecting, building,
 * publishing and running, then posts the two button tasks to the GUI. The other two functions
 * serve a restart without an engine: one launches the player, connects and starts the game if
 * needed, the other turns an exception from such an action into a log line.
 */
#include "gui_adb/panel/bot_worker.h"

#include <exception>
#include <utility>

#include "gui_adb/run_control/run_sequence.h"
#include "platform/error_message.h"

namespace ravelin::gui {

// The callbacks below hold `job` by reference, so none of them may be kept beyond this call.
void run_bot_worker(WorkerJob job) {
  run_control::RunSequence sequence;
  sequence.connect = [&job] { return job.steps->connect(job.serial, job.log); };
  // Stopped while connecting: this run builds nothing.
  sequence.stopped_while_connecting = [&job] { return job.ticket->cancelled(); };
  // The settings are moved out of the job, so this step can supply them only once.
  sequence.build_engine = [&job](std::unique_ptr<AdbBridge> bridge) {
    return job.steps->build_engine(std::move(job.settings), RunTicket::guard(job.ticket, job.log),
                                   std::move(bridge));
  };
  sequence.keep_engine = [&job](const std::shared_ptr<RavelinAdb>& engine) {
    return job.ticket->publish(engine, *job.bot);
  };
  sequence.run_engine = [&job](RavelinAdb& engine) { job.steps->run_engine(engine); };
  run_control::connect_build_run(sequence, job.log);
  // Posted after the sequence has returned, so the buttons do not change while the engine is still
  // running.
  job.gui->post(std::move(job.enable_start));
  job.gui->post(std::move(job.disable_stop));
}

void restart_without_engine(RunSteps& steps, const std::string& serial, const LogCallback& log) {
  if (steps.is_bluestacks_running()) {
    log("ℹ️ BlueStacks zaten çalışıyor, kapatılıp yeniden açılıyor...");
  } else {
    log("♻️ BlueStacks başlatılıyor...");
  }
  // Nothing is closed first: what a launch does to a running instance is the player's affair.
  steps.start_bluestacks();
  const std::unique_ptr<AdbBridge> bridge = steps.connect(serial, log);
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
    // The exception can be read this way only inside the handler.
    log(RESTART_FAILED + message_of(std::current_exception()));
  }
}

}  // namespace ravelin::gui
