#pragma once
// Everything that sets up one run of the game; the command line fills it.
#include <cstdint>
#include <string>

namespace devsim::game {

struct Resources {
  long long gold = 0;
  long long elixir = 0;
  long long dark = 0;
};

struct GameOptions {
  int width = 1600;
  int height = 900;
  std::uint64_t seed = 1;
  // Game seconds per real second (ScaledClock); loading screens and transitions shrink with it.
  double speed = 1.0;
  double load_time = 5.0;
  double search_time = 1.5;
  double warning_time = 1.0;
  double battle_time = 180.0;
  // Share of drop taps on the battlefield that the game swallows.
  double drop_loss = 0.0;
  // Swipes needed to bring the wall row into view; -1 lets the seed choose 0 to 3.
  int wall_row_swipes = -1;
  // Units on every troop card at the start of a battle; -1: each troop's usual stack.
  int troop_count = -1;
  bool start_running = false;
  Resources resources{1'500'000, 1'200'000, 20'000};
  Resources capacity{6'000'000, 6'000'000, 200'000};
  long long wall_price_gold = 50'000;
  long long wall_price_elixir = 50'000;
  int walls_at_level = 120;
};

}  // namespace devsim::game
