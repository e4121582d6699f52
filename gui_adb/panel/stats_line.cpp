/*
 * Fills one fixed Turkish template from the stats record: with_thousands writes the three loot
 * totals, while the format string itself rounds the minutes.
 */
#include "gui_adb/panel/stats_line.h"

#include <fmt/format.h>

#include "bot_engine_adb/screen/text.h"

namespace ravelin::gui {

std::string stats_line(const BotStats& stats) {
  return fmt::format(
      "Savaş: {}   |   Süre: {:.1f} dk   |   Ganimet: {} altın / {} iksir / {} karanlık",
      stats.battles, stats.elapsed_minutes, with_thousands(stats.total_gold),
      with_thousands(stats.total_elixir), with_thousands(stats.total_dark));
}

}  // namespace ravelin::gui
