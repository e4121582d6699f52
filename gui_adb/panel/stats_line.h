#pragma once
// The statistics line of the status tab, from one stats record of the engine.
#include <string>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin::gui {

// "Savaş: 2   |   Süre: 12.4 dk   |   Ganimet: 1,234,567 altın / 0 iksir / 0 karanlık": the
// minutes with one decimal, rounded to nearest; the loot with commas between groups of three.
std::string stats_line(const BotStats& stats);

}  // namespace ravelin::gui
