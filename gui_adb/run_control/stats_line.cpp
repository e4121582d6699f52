#include "gui_adb/run_control/stats_line.h"

#include <cmath>

#include <fmt/format.h>

#include "gui_adb/settings/python_float_repr.h"

namespace ravelin::run_control {

std::string stats_json_line(const BotStats& stats) {
  // JSON has no text for infinities and NaN; a broken clock reading must not break the line.
  const double minutes = std::isfinite(stats.elapsed_minutes) ? stats.elapsed_minutes : 0.0;
  return fmt::format(
      "{{\"battles\": {}, \"elapsed_minutes\": {}, \"total_gold\": {}, \"total_elixir\": {}, "
      "\"total_dark\": {}}}",
      stats.battles, settings::python_float_repr(minutes), stats.total_gold, stats.total_elixir,
      stats.total_dark);
}

}  // namespace ravelin::run_control
