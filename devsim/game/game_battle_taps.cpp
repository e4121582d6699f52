// Taps on the battle screen: cards, the battle's buttons and drops on the field.
#include "devsim/game/battle.h"
#include "devsim/game/game.h"

namespace devsim::game {

// Names what was hit and returns the effect as a closure without changing anything yet, so tap can
// log first. Needs a battle in state_. Areas are tested from the cards down to the field, which
// takes whatever is left.
Game::Hit Game::tap_battle(cv::Point p, double now) {
  const Layout& L = layout();
  BattleState& b = *state_.battle;
  int card = card_at(b, L, p);
  if (card >= 0) {
    const UnitInfo& unit = *b.cards[static_cast<std::size_t>(card)].unit;
    return {"card:" + unit.name, [this, card] {
              BattleState& bb = *state_.battle;
              CardState& c = bb.cards[static_cast<std::size_t>(card)];
              // A deployed hero's next tap spends the ability, once; after that, taps select the
              // card as usual.
              if (c.unit->kind == UnitKind::hero && c.deployed && !c.ability_used) {
                c.ability_used = true;
                emit("hero_ability", {{"unit", c.unit->name}});
                return;
              }
              bb.selected = card;
              emit("card_selected", {{"unit", c.unit->name}, {"left", c.left}});
            }};
  }
  // Skipping is possible only before the first drop; later a tap here falls through to the areas
  // below.
  if (!b.started && L.ileri.contains(p)) {
    return {"ileri", [this, now] {
              emit("opponent_skipped", {{"index", state_.battle->opponent.index}});
              state_.battle.reset();
              state_.searching_until = now + options_.search_time;
              go(Screen::searching);
            }};
  }
  if (L.end_button.contains(p)) {
    // Ending a started battle with no stars counts as surrender; the name is kept for the
    // confirmation dialog.
    std::string name = b.started && b.stars() == 0 ? "teslim_ol" : "savasi_bitir";
    return {name, [this, name] {
              end_button_pressed_ = name;
              go(Screen::end_confirm);
            }};
  }
  // Taps between cards or on the timer stop here, so they cannot drop a unit behind them.
  if (L.card_bar.contains(p) || L.timer_box.contains(p)) return {"hud", nullptr};
  return {"field", [this, p, now] {
            BattleState& bb = *state_.battle;
            // A number is drawn only when a card is selected, even if the drop is then refused.
            // With a loss share of 0.25, a draw of 0.1 loses the drop and 0.6 keeps it.
            bool lose = bb.selected >= 0 && drop_chance_.fraction() < options_.drop_loss;
            DropResult r = drop_at(bb, layout(), p, lose, now, options_.warning_time);
            // Must come before r.unit is used below.
            if (r.kind == DropKind::nothing_selected) return;
            if (r.first) {
              emit("battle_begun", {{"opponent", bb.opponent.index},
                                    {"loot",
                                     {{"gold", bb.opponent.loot.gold},
                                      {"elixir", bb.opponent.loot.elixir},
                                      {"dark", bb.opponent.loot.dark}}}});
            }
            const char* kind = r.unit->kind == UnitKind::troop  ? "troop"
                               : r.unit->kind == UnitKind::hero ? "hero"
                                                                : "spell";
            nlohmann::json fields = {
                {"unit", r.unit->name}, {"kind", kind}, {"x", p.x}, {"y", p.y}, {"left", r.left}};
            // A lost drop is logged as a drop with kept false, apart from refusals, which carry a
            // reason.
            if (r.kind == DropKind::kept || r.kind == DropKind::lost) {
              fields["kept"] = r.kind == DropKind::kept;
              emit("drop", fields);
            } else {
              fields["reason"] = drop_kind_name(r.kind);
              fields["warning"] = bb.warning;
              emit("drop_refused", fields);
            }
          }};
}

}  // namespace devsim::game
