// Test programs that run real Tesseract start the way every OCR-running program of ours does.
#include <gtest/gtest.h>

#include "bot_engine_adb/screen/single_thread_ocr.h"

int main(int argc, char** argv) {
  ravelin::ensure_single_thread_ocr(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
