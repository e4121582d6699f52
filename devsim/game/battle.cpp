/*
 * Sets up a battle's cards and decides what each tap on the battlefield does to them. drop_at()
 * works on the card in battle.selected and changes the shared BattleState: stacks, counters,
 * warning, start time and markers. loot_won() later derives the reward from that state.
 */
#include "devsim/game/battle.h"

namespace devsim::game {

BattleState start_battle(const Opponent& opponent, int troop_count) {
  BattleState b;
  b.opponent = opponent;
  for (const UnitInfo& u : unit_catalog()) {
    CardState c;
    // The card points into the catalog, so the catalog must outlive the battle.
    c.unit = &u;
    c.left = u.kind == UnitKind::hero ? 1 : u.default_count;
    // A count of 0 is taken as given; only a negative one leaves the default stack.
    if (u.kind == UnitKind::troop && troop_count >= 0) c.left = troop_count;
    b.cards.push_back(c);
  }
  return b;
}

int card_at(const BattleState& battle, const Layout& layout, cv::Point p) {
  for (std::size_t i = 0; i < battle.cards.size(); ++i) {
    if (layout.card(static_cast<int>(i)).contains(p)) return static_cast<int>(i);
  }
  return -1;
}

// Ellipse test with the axes as half-widths, edge included. With centre (500, 300) and axes 200 by
// 100, the point (600, 350) gives 0.25 + 0.25 = 0.5 and is inside, while (700, 350) gives 1.25 and
// is outside. Both axes must be nonzero.
bool in_red_area(const Layout& layout, cv::Point p) {
  double dx = (p.x - layout.red_area_centre.x) / static_cast<double>(layout.red_area_axes.width);
  double dy = (p.y - layout.red_area_centre.y) / static_cast<double>(layout.red_area_axes.height);
  return dx * dx + dy * dy <= 1.0;
}

const char* drop_kind_name(DropKind kind) {
  switch (kind) {
    case DropKind::kept:
      return "kept";
    case DropKind::lost:
      return "lost";
    case DropKind::red_area:
      return "red_area";
    case DropKind::used_up:
      return "used_up";
    case DropKind::nothing_selected:
      return "nothing_selected";
  }
  return "unknown";
}

DropResult drop_at(BattleState& battle, const Layout& layout, cv::Point p, bool lose, double now,
                   double warning_time) {
  if (battle.selected < 0) return {DropKind::nothing_selected};
  CardState& card = battle.cards[static_cast<std::size_t>(battle.selected)];
  DropResult result{DropKind::kept, card.unit, card.left};
  auto warn = [&](const char* text, DropKind kind) {
    battle.warning = text;
    battle.warning_until = now + warning_time;
    result.kind = kind;
    return result;
  };
  // The order of the checks decides the result: an empty card reports used_up even in the red
  // area, and a drop counts as lost only when it would have been kept.
  if (card.left <= 0) return warn(USED_UP_WARNING, DropKind::used_up);
  if (card.unit->kind != UnitKind::spell && in_red_area(layout, p)) {
    return warn(RED_AREA_WARNING, DropKind::red_area);
  }
  if (lose) {
    // A lost drop leaves the stack as it was and does not begin the battle.
    ++battle.drops_lost;
    result.kind = DropKind::lost;
    return result;
  }
  --card.left;
  result.left = card.left;
  switch (card.unit->kind) {
    case UnitKind::troop:
      ++battle.troops_kept;
      break;
    case UnitKind::hero:
      ++battle.heroes_kept;
      card.deployed = true;
      break;
    case UnitKind::spell:
      ++battle.spells_kept;
      break;
  }
  if (!battle.started) {
    battle.started = true;
    battle.started_at = now;
    result.first = true;
  }
  // Past 400 drops only the markers stop growing; the counters go on.
  if (battle.markers.size() < 400) battle.markers.push_back({p, card.unit->top});
  return result;
}

Resources loot_won(const BattleState& battle) {
  // The casts cut off fractions: 50 percent of 1001 gold is 500.
  double share = battle.destruction() / 100.0;
  const Resources& l = battle.opponent.loot;
  return {static_cast<long long>(static_cast<double>(l.gold) * share),
          static_cast<long long>(static_cast<double>(l.elixir) * share),
          static_cast<long long>(static_cast<double>(l.dark) * share)};
}

}  // namespace devsim::game
