#pragma once
// What the game knows at one moment: the screen, the player's village and the battle at hand.
// Plain data; the rules live in battle.cpp, wall_shop.cpp and game.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "devsim/game/game_options.h"
#include "devsim/game/unit_catalog.h"

namespace devsim::game {

enum class Screen {
  launcher,
  loading,
  home,
  match_menu,
  army,
  searching,
  battle,
  end_confirm,
  result,
  summary,
  upgrade_list,
  wall_selected,
  wall_dialog,
  wall_confirm,
};

const char* screen_name(Screen screen);

// How one opponent's loot figures are lettered; varies with the seed so that only a reader
// that isolates the white digits gets them right.
struct LootLettering {
  bool comma = false;  // thousands separator: comma, or a thin space
  int tracking = 0;    // extra pixels after each glyph
  int x_offset = 4;    // start inside the loot box
  std::uint64_t ground_seed = 0;
};

struct Opponent {
  int index = 0;  // 1 for the first opponent shown in this run
  Resources loot;
  LootLettering lettering;
};

struct CardState {
  const UnitInfo* unit = nullptr;
  int left = 0;
  bool deployed = false;      // heroes: on the field
  bool ability_used = false;  // heroes
  bool used_up() const {
    return unit->kind == UnitKind::hero ? (deployed && ability_used) || (!deployed && left == 0)
                                        : left == 0;
  }
};

struct Marker {
  cv::Point at;
  cv::Scalar colour;
};

struct BattleState {
  Opponent opponent;
  std::vector<CardState> cards;
  int selected = -1;
  bool started = false;  // first unit on the field
  double started_at = 0;
  int troops_kept = 0, heroes_kept = 0, spells_kept = 0, drops_lost = 0;
  std::vector<Marker> markers;
  std::string warning;
  double warning_until = 0;
  double destruction() const;  // percent, 0 to 100
  int stars() const;
};

struct ResultState {
  std::string reason;  // "end_battle", "surrender", "timeout"
  int stars = 0;
  int destruction = 0;
  Resources gained;
};

struct WallShopState {
  int selected = 1;  // walls in the dialog's selection
  std::string warning;
  double warning_until = 0;
  std::string pay_with;  // "gold" or "elixir", while the confirm window shows
};

struct GameState {
  Screen screen = Screen::launcher;
  bool running = false;
  int pid = 0;
  double loading_until = 0;
  double searching_until = 0;
  Resources resources;
  Resources capacity;
  double battle_time = 180;
  long long wall_price_gold = 0, wall_price_elixir = 0;
  int walls_at_level = 0, wall_level = 8, walls_upgraded = 0;
  int opponents_shown = 0;
  std::optional<BattleState> battle;
  ResultState result;
  WallShopState walls;
  int list_scroll = 0;               // pixels the upgrade list is scrolled up
  int wall_row = 0;                  // index of the wall row in the upgrade list
  std::optional<std::string> popup;  // its message
};

}  // namespace devsim::game
