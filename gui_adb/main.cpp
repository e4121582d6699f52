#include <QApplication>

#include "gui_adb/panel_style.h"
#include "gui_adb/ravelin_adb_gui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ravelin::gui::apply_dark_appearance(app);
  ravelin::gui::RavelinAdbGUI panel;
  panel.run();
  return 0;
}
