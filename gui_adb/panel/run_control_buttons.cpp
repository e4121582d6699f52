// The run controls: Start, Stop, the statistics refresh and the two action buttons.
#include <exception>
#include <string>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "gui_adb/panel/background_threads.h"
#include "gui_adb/panel/bot_worker.h"
#include "gui_adb/panel/ravelin_adb_gui.h"
#include "gui_adb/panel/stats_line.h"
#include "gui_adb/panel/task_poster.h"
#include "gui_adb/run_control/engine_settings.h"
#include "gui_adb/settings/drop_points.h"
#include "gui_adb/settings/settings_file.h"
#include "platform/plain_text.h"

namespace ravelin::gui {
namespace {

constexpr int STATS_INTERVAL_MS = 2000;

}  // namespace

void RavelinAdbGUI::start_bot() {
  settings::RunSettings run;
  try {
    run = settings::parse_run_fields(current_fields(), unit_selections);
  } catch (const settings::RunSettingsError& error) {
    deps_.dialogs->show_error(std::string(settings::ERROR_TITLE), error.what());
    return;
  }
  if (!_read_drop_points(run)) return;

  _set_run_buttons(true);
  try {
    _start_worker(run);
  } catch (const std::exception& error) {
    // No thread to be had: the run failed before it began.
    log(CONNECT_FAILED + std::string(error.what()));
    _set_run_buttons(false);
    return;
  }
  if (stats_job == nullptr) update_stats_loop();
}

bool RavelinAdbGUI::_read_drop_points(settings::RunSettings& run) {
  settings::DropPointRead drop_points;
  try {
    drop_points = settings::read_drop_points(CONFIG_PATH);
  } catch (const settings::SettingsFileError& error) {
    // A file the capture tool wrote but that cannot be read now: better no run than a run
    // that silently drops at the default points.
    deps_.dialogs->show_error(std::string(settings::ERROR_TITLE),
                              error.what() + std::string("\nBot başlatılmadı."));
    return false;
  }
  if (!drop_points.warning.empty()) log(drop_points.warning);
  run.deploy_points = std::move(drop_points.points);
  return true;
}

void RavelinAdbGUI::_start_worker(const settings::RunSettings& run) {
  const int run_id = ++current_run_;
  current_ticket_ = std::make_shared<RunTicket>(run_id);

  WorkerJob job;
  job.steps = deps_.run_steps;
  job.ticket = current_ticket_;
  job.bot = bot_slot;
  job.settings = run_control::to_engine_settings(run);
  job.serial = run.serial;
  job.log = log_callback();
  job.gui = tasks_;
  // Only the latest run resets the buttons: an older worker that ends during a newer run
  // leaves them alone.
  job.enable_start = [this, run_id] {
    if (run_id == current_run_) start_btn->setEnabled(true);
  };
  job.disable_stop = [this, run_id] {
    if (run_id == current_run_) stop_btn->setEnabled(false);
  };
  start_background_thread([job = std::move(job)]() mutable { run_bot_worker(std::move(job)); });
}

void RavelinAdbGUI::_set_run_buttons(bool running) {
  start_btn->setEnabled(!running);
  stop_btn->setEnabled(running);
}

void RavelinAdbGUI::stop_bot() {
  // Reaches the run even while it is still connecting and has no engine yet.
  if (current_ticket_) current_ticket_->cancel();
  if (std::shared_ptr<RavelinAdb> engine = bot.load()) engine->stop();
  _set_run_buttons(false);
}

void RavelinAdbGUI::update_stats_loop() {
  try {
    if (std::shared_ptr<RavelinAdb> engine = bot.load()) {
      stats_label->setText(QString::fromStdString(stats_line(engine->get_stats())));
    }
  } catch (...) {
    // The line keeps its text; the next refresh tries again.
  }
  if (stats_job == nullptr) {
    stats_job = new QTimer(root.get());
    stats_job->setObjectName(QStringLiteral("stats_job"));
    stats_job->setSingleShot(true);
    QObject::connect(stats_job, &QTimer::timeout, root.get(), [this] { update_stats_loop(); });
  }
  stats_job->start(STATS_INTERVAL_MS);
}

void RavelinAdbGUI::test_wall_upgrade_now() {
  std::shared_ptr<RavelinAdb> engine = bot.load();
  if (!engine) {
    log("⚠️ Önce botu başlatmalısın (ana ekranda olman gerekiyor).");
    return;
  }
  try {
    start_background_thread([engine = std::move(engine)] { engine->upgrade_walls(); });
  } catch (const std::exception& error) {
    log(std::string("❌ Duvar yükseltme hatası: ") + error.what());
  }
}

void RavelinAdbGUI::restart_bluestacks_now() {
  LogCallback log_line = log_callback();
  std::function<void()> action;
  if (std::shared_ptr<RavelinAdb> engine = bot.load()) {
    action = [engine = std::move(engine)] { engine->restart_bluestacks_now(); };
  } else {
    std::string address(trim(current_fields().serial));
    if (address.empty()) address = DEFAULT_RESTART_SERIAL;
    action = [steps = deps_.run_steps, address = std::move(address), log_line] {
      restart_without_engine(*steps, address, log_line);
    };
  }
  try {
    start_background_thread(
        [action = std::move(action), log_line] { run_restart_action(action, log_line); });
  } catch (const std::exception& error) {
    log_line(RESTART_FAILED + std::string(error.what()));
  }
}

}  // namespace ravelin::gui
