#pragma once
// The opponents a search brings up, one after another, from the run's seed.
#include <cstdint>

#include "devsim/game/game_state.h"

namespace devsim::game {

// The index-th opponent of a run (index from 1).
Opponent make_opponent(std::uint64_t seed, int index);

}  // namespace devsim::game
