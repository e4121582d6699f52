#pragma once
// The closing line of a run without a window: the stats record as one JSON object.
#include <string>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin::run_control {

// {"battles": N, "elapsed_minutes": X, "total_gold": G, "total_elixir": E, "total_dark": D}:
// the record's order, ", " and ": " between items, the minutes as the shortest text that reads
// back as the same number.
std::string stats_json_line(const BotStats& stats);

}  // namespace ravelin::run_control
