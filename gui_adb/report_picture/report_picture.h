#pragma once
// A picture of a battle report: loot per hour and battles per hour over the period, readable
// at a glance.
#include <filesystem>

#include "gui_adb/run_control/battle_report.h"

namespace ravelin::report_picture {

inline constexpr int PICTURE_WIDTH = 1200;
inline constexpr int PICTURE_HEIGHT = 720;

// Writes the PNG; throws std::runtime_error when it cannot be written. Makes its own
// off-screen Qt application when the program has none.
void write_report_png(const run_control::BattleReport& report, const std::filesystem::path& file);

}  // namespace ravelin::report_picture
