/*
 * Derives readable values from the plain state: a name for a screen, and a battle's damage and
 * stars, computed on each call from the counts of units kept.
 */
#include "devsim/game/game_state.h"

#include <algorithm>

namespace devsim::game {

const char* screen_name(Screen screen) {
  switch (screen) {
    case Screen::launcher:
      return "launcher";
    case Screen::loading:
      return "loading";
    case Screen::home:
      return "home";
    case Screen::match_menu:
      return "match_menu";
    case Screen::army:
      return "army";
    case Screen::searching:
      return "searching";
    case Screen::battle:
      return "battle";
    case Screen::end_confirm:
      return "end_confirm";
    case Screen::result:
      return "result";
    case Screen::summary:
      return "summary";
    case Screen::upgrade_list:
      return "upgrade_list";
    case Screen::wall_selected:
      return "wall_selected";
    case Screen::wall_dialog:
      return "wall_dialog";
    case Screen::wall_confirm:
      return "wall_confirm";
  }
  return "unknown";
}

double BattleState::destruction() const {
  // For example, 40 troops, 4 heroes and 3 spells give 48 + 24 + 6 = 78 percent, which is two
  // stars.
  double d = troops_kept * 1.2 + heroes_kept * 6.0 + spells_kept * 2.0;
  return std::min(100.0, d);
}

int BattleState::stars() const {
  double d = destruction();
  // Each threshold reached adds one, since a true comparison counts as 1.
  return (d >= 50) + (d >= 75) + (d >= 100);
}

}  // namespace devsim::game
