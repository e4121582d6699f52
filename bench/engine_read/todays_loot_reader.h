#pragma once
// The loot reader as it stood before the cross-face work (one Tesseract read of the cleaned
// white mask per box), kept so that old and new are measured in the same run.
#include "bot_engine_adb/screen/number_reading.h"

namespace ravelin::bench {

Loot todays_read_resources(const cv::Mat& frame, const LootRegions& regions, OcrReader& ocr);

}  // namespace ravelin::bench
