// panel_running_screenshot PROGRAM_FOLDER ADB_SERVER TIME_SCALE OUTPUT.png
// Opens the control panel on a prepared program folder (templates and a settings file for a
// simulated device), presses Start, and once the first battle is over writes a PNG of
// the status tab with the log and the statistics line. Exits 1 when no battle began in time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "gui_adb/panel/panel_style.h"
#include "gui_adb/panel/ravelin_adb_gui.h"
#include "gui_adb/run_control/dry_run_environment.h"

namespace {

bool wait_for_line(const ravelin::gui::RavelinAdbGUI& panel, const QString& text,
                   std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!panel.status_text->toPlainText().contains(text)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

void settle_for(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ravelin::ensure_single_thread_ocr(argc, argv);
  if (argc != 5) {
    std::fprintf(
        stderr,
        "usage: panel_running_screenshot PROGRAM_FOLDER ADB_SERVER TIME_SCALE OUTPUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  ravelin::gui::apply_dark_appearance(app);

  ravelin::gui::PanelDeps deps;
  deps.program_folder = argv[1];
  deps.run_environment = ravelin::gui::with_dry_run_variables({}, argv[2], argv[3], std::cerr);
  // No player to look for or launch: the simulated device is up already.
  deps.run_environment.emulator.is_running = [] { return true; };
  deps.run_environment.emulator.start = [] {};
  int status = 1;
  {
    ravelin::gui::RavelinAdbGUI panel(std::move(deps));
    panel.root->show();
    panel.tabview->setCurrentIndex(2);
    panel.start_btn->click();
    if (wait_for_line(panel, QStringLiteral("✅ Savaş #1 tamamlandı!"), std::chrono::seconds(240))) {
      // Past the next statistics refresh, so the line shows the first battle.
      settle_for(std::chrono::milliseconds(2500));
      const std::string out = argv[4];
      if (panel.root->grab().save(QString::fromStdString(out), "PNG")) {
        std::printf("%s\n%s\n", out.c_str(), panel.stats_label->text().toStdString().c_str());
        status = 0;
      } else {
        std::fprintf(stderr, "could not write %s\n", out.c_str());
      }
    } else {
      std::fprintf(stderr, "no battle began in time; the log:\n%s\n",
                   panel.status_text->toPlainText().toStdString().c_str());
    }
  }
  // The run is asked to stop with the window; its worker may still be in a step.
  std::fflush(nullptr);
  std::_Exit(status);
}
