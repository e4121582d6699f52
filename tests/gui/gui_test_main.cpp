// The GUI tests run inside one QApplication with the panel's appearance, on the offscreen
// platform unless another one is asked for.
#include <QApplication>

#include <gtest/gtest.h>

#include "gui_adb/panel/panel_style.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  ravelin::gui::apply_dark_appearance(app);
  return RUN_ALL_TESTS();
}
