// Taps on the upgrade list, the chosen wall, the wall dialog and its confirm window.
#include "devsim/game/game.h"
#include "devsim/game/upgrade_list.h"

namespace devsim::game {

namespace {

// Turkish warnings for the wall dialog: the upgrade exceeds the storage capacity, not enough gold,
// not enough elixir.
constexpr const char* CAPACITY_WARNING = "Bu yükseltme kaynak kapasitesini aşıyor!";
constexpr const char* GOLD_SHORT_WARNING = "Yeterli altın yok!";
constexpr const char* ELIXIR_SHORT_WARNING = "Yeterli iksir yok!";

}  // namespace

// Only works out what was hit. Each change to the state sits in the returned callable, and a null
// one marks a tap that has no effect of its own.
Game::Hit Game::tap_walls(cv::Point p, double now) {
  const Layout& L = layout();
  switch (state_.screen) {
    case Screen::upgrade_list: {
      if (L.list_close.contains(p)) return {"close", [this] { go(Screen::home); }};
      const auto rows = upgrade_rows(state_.wall_row, state_.wall_level);
      if (!L.list_view.contains(p)) return {"none", nullptr};
      int row = row_at(L, state_.list_scroll, static_cast<int>(rows.size()), p.y);
      if (row < 0) return {"none", nullptr};
      // Other rows are named in the result but carry no action; only the wall row leads on.
      if (row != state_.wall_row)
        return {"row:" + rows[static_cast<std::size_t>(row)].name, nullptr};
      return {"row:Duvar", [this] { go(Screen::wall_selected); }};
    }
    case Screen::wall_selected:
      if (L.daha_fazlasini_yukselt.contains(p)) {
        return {"daha_fazlasini_yukselt", [this] {
                  // A fresh state puts the selection back to 1 and clears any old warning and
                  // payment choice.
                  state_.walls = WallShopState{};
                  go(Screen::wall_dialog);
                }};
      }
      if (L.single_upgrade.contains(p)) {
        return {"single_upgrade", [this] {
                  // This path skips the dialog, so it must fill in what the confirm window reads:
                  // one wall from the defaults, paid in gold.
                  state_.walls = WallShopState{};
                  state_.walls.pay_with = "gold";
                  go(Screen::wall_confirm);
                }};
      }
      // A tap outside the bar drops the chosen wall and goes home, while one on the bar between
      // the buttons does nothing.
      if (!L.wall_bar.contains(p)) return {"village", [this] { go(Screen::home); }};
      return {"none", nullptr};
    case Screen::wall_dialog: {
      // The reference is to a member of state_, so callables that capture it stay usable after
      // this function returns, for as long as the Game lives.
      WallShopState& w = state_.walls;
      if (L.wall_close.contains(p)) return {"close", [this] { go(Screen::home); }};
      if (L.duvar_ekle.contains(p)) {
        return {"duvar_ekle", [this, &w] {
                  // The selection stops at the number of walls at this level. The event goes out
                  // even at the limit, with the unchanged count.
                  if (w.selected < state_.walls_at_level) ++w.selected;
                  emit("wall_added", {{"selected", w.selected}});
                }};
      }
      if (L.duvar_cikar.contains(p)) {
        return {"duvar_cikar", [this, &w] {
                  // At least one wall stays selected.
                  if (w.selected > 1) --w.selected;
                  emit("wall_removed", {{"selected", w.selected}});
                }};
      }
      bool gold = L.gold_pay.contains(p);
      if (!gold && !L.yukselt_iksir.contains(p)) return {"none", nullptr};
      return {gold ? "gold_pay" : "yukselt_iksir", [this, &w, gold, now] {
                long long price =
                    w.selected * (gold ? state_.wall_price_gold : state_.wall_price_elixir);
                long long have = gold ? state_.resources.gold : state_.resources.elixir;
                long long cap = gold ? state_.capacity.gold : state_.capacity.elixir;
                // Capacity comes first, because a price above it cannot be met by saving up. With
                // 3 walls at 1,000,000, a capacity of 2,500,000 and 500,000 in stock, the reason
                // is capacity, not lack of funds.
                const char* refusal = price > cap ? CAPACITY_WARNING
                                      : price > have
                                          ? (gold ? GOLD_SHORT_WARNING : ELIXIR_SHORT_WARNING)
                                          : nullptr;
                if (refusal) {
                  w.warning = refusal;
                  // The warning expires by time; the dialog stays open with its selection
                  // unchanged.
                  w.warning_until = now + 2.0;
                  emit("wall_payment_refused",
                       {{"walls", w.selected},
                        {"resource", gold ? "gold" : "elixir"},
                        {"price", price},
                        {"have", have},
                        {"capacity", cap},
                        {"reason", price > cap ? "capacity" : "not_enough"}});
                  return;
                }
                // Nothing is charged yet. The choice is kept for the confirm window, which takes
                // the payment.
                w.pay_with = gold ? "gold" : "elixir";
                go(Screen::wall_confirm);
              }};
    }
    case Screen::wall_confirm:
      if (L.wall_confirm_cancel.contains(p)) {
        // The wall state is left alone, so the dialog comes back with the same selection.
        return {"cancel", [this] { go(Screen::wall_dialog); }};
      }
      if (L.tamam_duvar.contains(p)) {
        return {"tamam_duvar", [this] {
                  WallShopState& w = state_.walls;
                  bool gold = w.pay_with == "gold";
                  // The price is worked out again from the stored selection and resource, and
                  // funds are tested here because the single upgrade arrives without any check.
                  long long price =
                      w.selected * (gold ? state_.wall_price_gold : state_.wall_price_elixir);
                  // A reference, so the subtraction below changes the player's stock: 5,000,000
                  // gold less 2 walls at 1,000,000 leaves 3,000,000.
                  long long& have = gold ? state_.resources.gold : state_.resources.elixir;
                  if (price > have) {
                    emit("wall_payment_refused", {{"walls", w.selected},
                                                  {"resource", w.pay_with},
                                                  {"price", price},
                                                  {"have", have},
                                                  {"reason", "not_enough"}});
                    go(Screen::wall_dialog);
                    return;
                  }
                  have -= price;
                  state_.walls_upgraded += w.selected;
                  emit("walls_paid", {{"walls", w.selected},
                                      {"resource", w.pay_with},
                                      {"price", price},
                                      {"gold", state_.resources.gold},
                                      {"elixir", state_.resources.elixir},
                                      {"walls_upgraded", state_.walls_upgraded}});
                  go(Screen::home);
                }};
      }
      return {"none", nullptr};
    default:
      return {"none", nullptr};
  }
}

}  // namespace devsim::game
