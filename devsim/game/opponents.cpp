/*
 * Makes an opponent from a generator seeded with the run's seed and the index, so any one can be
 * remade without those before it. The order of draws is part of the result.
 */
#include "devsim/game/opponents.h"

#include "devsim/game/seeded.h"

namespace devsim::game {

namespace {

long long draw_amount(SeededRandom& r, long long rich_lo, long long rich_hi) {
  double roll = r.fraction();
  // The cuts give about 6% nothing, 8% under 100, 16% under 10,000 and 70% the rich range.
  if (roll < 0.06) return 0;
  if (roll < 0.14) return r.between(1, 99);
  if (roll < 0.30) return r.between(100, 9'999);
  return r.between(rich_lo, rich_hi);
}

}  // namespace

Opponent make_opponent(std::uint64_t seed, int index) {
  SeededRandom r(mix_seed(seed, 0x0990, static_cast<std::uint64_t>(index)));
  Opponent o;
  o.index = index;
  o.loot.gold = draw_amount(r, 20'000, 1'600'000);
  o.loot.elixir = draw_amount(r, 20'000, 1'600'000);
  o.loot.dark = draw_amount(r, 100, 16'000);
  o.lettering.comma = r.fraction() < 0.5;
  o.lettering.tracking = static_cast<int>(r.between(0, 3));
  o.lettering.x_offset = static_cast<int>(r.between(2, 10));
  o.lettering.ground_seed = r.next();
  return o;
}

}  // namespace devsim::game
