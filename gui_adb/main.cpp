#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <QApplication>

#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "gui_adb/panel/background_threads.h"
#include "gui_adb/panel/panel_style.h"
#include "gui_adb/panel/ravelin_adb_gui.h"
#include "gui_adb/run_control/disk_log.h"
#include "gui_adb/run_control/dry_run_environment.h"
#include "gui_adb/update/startup.h"
#include "gui_adb/update/toolkit_translation.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  ravelin::ensure_single_thread_ocr(argc, argv);
  QApplication app(argc, argv);
  // Before any box exists: the toolkit's buttons read Evet, Hayır, Tamam.
  ravelin::gui::install_turkish_toolkit_texts(app, ravelin::platform::program_folder());
  const ravelin::run_control::RunEnvironment environment = ravelin::gui::with_dry_run_variables(
      {}, std::getenv("RAVELIN_ADB_SERVER"), std::getenv("RAVELIN_TIME_SCALE"), std::cerr);
  std::shared_ptr<ravelin::run_control::DiskLog> disk_log;
  const int status = ravelin::update::run_startup({
      .apply_dark_appearance = [&app] { ravelin::gui::apply_dark_appearance(app); },
      .check_for_update = {},  // the build's update check
      .run_panel =
          [&environment, &disk_log](const std::filesystem::path& folder) {
            ravelin::gui::PanelDeps deps;
            deps.program_folder = folder;
            deps.run_environment = environment;
            deps.run_environment.measured_plans = true;
            deps.run_environment.battle_history =
                std::make_shared<ravelin::run_control::BattleHistory>(
                    folder / ravelin::run_control::LOGS_FOLDER /
                    ravelin::run_control::BATTLES_FILE);
            disk_log = std::make_shared<ravelin::run_control::DiskLog>(
                ravelin::run_control::DiskLogOptions{.folder = folder /
                                                               ravelin::run_control::LOGS_FOLDER});
            deps.disk_log = disk_log;
            ravelin::gui::RavelinAdbGUI panel(std::move(deps));
            panel.run();
          },
  });
  // The window is closed and the run asked to stop. A worker may still be inside a long step:
  // end here, without running the static destructors under its feet.
  if (ravelin::gui::background_threads_alive() > 0) {
    if (disk_log) disk_log->flush();  // the lines logged so far, before the hard end
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
