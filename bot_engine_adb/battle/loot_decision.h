#pragma once
// Whether an opponent's loot is worth an attack, and the loot line of the log.
#include <cstdint>
#include <string>

#include "bot_engine_adb/screen/number_reading.h"

namespace ravelin {

struct LootThresholds {
  std::int64_t gold = 0;
  std::int64_t elixir = 0;
  std::int64_t dark = 0;
};

// Only thresholds above 0 take part; one that is met is enough. With none taking part every
// opponent is accepted.
bool loot_accepted(const Loot& loot, const LootThresholds& thresholds);

// "🔎 Rakip ganimeti: 1,234,567 altın | 0 iksir | 8,500 karanlık"
std::string loot_line(const Loot& loot);

}  // namespace ravelin
