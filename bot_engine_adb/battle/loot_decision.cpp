/*
 * Tests the loot against the user's thresholds, value by value, and formats the same three values
 * for the log.
 */
#include "bot_engine_adb/battle/loot_decision.h"

#include <fmt/format.h>

#include "bot_engine_adb/screen/text.h"

namespace ravelin {

// With thresholds of 500000 gold, 0 elixir and 2000 dark, loot of 100000, 900000 and 2000 passes
// on dark alone; elixir has no say.
bool loot_accepted(const Loot& loot, const LootThresholds& thresholds) {
  bool any_taking_part = false;
  bool any_met = false;
  const auto test = [&](std::int64_t value, std::int64_t threshold) {
    if (threshold <= 0) return;
    any_taking_part = true;
    if (value >= threshold) any_met = true;
  };
  test(loot.gold, thresholds.gold);
  test(loot.elixir, thresholds.elixir);
  test(loot.dark, thresholds.dark);
  return !any_taking_part || any_met;
}

std::string loot_line(const Loot& loot) {
  return fmt::format("🔎 Rakip ganimeti: {} altın | {} iksir | {} karanlık",
                     with_thousands(loot.gold), with_thousands(loot.elixir),
                     with_thousands(loot.dark));
}

}  // namespace ravelin
