#include <QApplication>

#include "gui_adb/panel_style.h"
#include "gui_adb/ravelin_adb_gui.h"
#include "gui_adb/update/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return ravelin::update::run_startup({
      .apply_dark_appearance = [&app] { ravelin::gui::apply_dark_appearance(app); },
      .check_for_update = {},  // the build's update check
      .run_panel =
          [](const std::filesystem::path& folder) {
            ravelin::gui::PanelDeps deps;
            deps.program_folder = folder;
            ravelin::gui::RavelinAdbGUI panel(std::move(deps));
            panel.run();
          },
  });
}
