#pragma once
// The rules of a battle: which card a tap selects, where units may land, what a hero's second
// tap does, and what the player takes home.
#include <string>

#include <opencv2/core.hpp>

#include "devsim/game/game_state.h"
#include "devsim/game/layout.h"

namespace devsim::game {

inline constexpr const char* USED_UP_WARNING = "Farklı bir birim seçin!";
inline constexpr const char* RED_AREA_WARNING = "Kırmızı alana birlik bırakamazsın!";

// `troop_count` -1 gives each troop its usual stack.
BattleState start_battle(const Opponent& opponent, int troop_count = -1);

// The card under a point, or -1.
int card_at(const BattleState& battle, const Layout& layout, cv::Point p);
bool in_red_area(const Layout& layout, cv::Point p);

enum class DropKind { kept, lost, red_area, used_up, nothing_selected };
const char* drop_kind_name(DropKind kind);

struct DropResult {
  DropKind kind;
  const UnitInfo* unit = nullptr;  // the selected unit, when there is one
  int left = 0;                    // what the card holds after the tap
  bool first = false;              // this drop began the battle
};

// A tap on the battlefield with the selected card. `lose` swallows an otherwise good drop.
DropResult drop_at(BattleState& battle, const Layout& layout, cv::Point p, bool lose, double now,
                   double warning_time);

// What the player takes home: the loot in proportion to the destruction.
Resources loot_won(const BattleState& battle);

}  // namespace devsim::game
