// One QApplication with the panel's appearance, on the offscreen platform unless another one is
// asked for; real Tesseract, started the way every OCR-running program of ours is.
#include <QApplication>

#include <gtest/gtest.h>

#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "gui_adb/panel/panel_style.h"

int main(int argc, char** argv) {
  ravelin::ensure_single_thread_ocr(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  ravelin::gui::apply_dark_appearance(app);
  return RUN_ALL_TESTS();
}
