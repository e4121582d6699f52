// The upgrade panel's list and the wall dialog with its prices and confirm window.
#include <string>

#include <opencv2/imgproc.hpp>

#include "devsim/game/buttons.h"
#include "devsim/game/drawing.h"
#include "devsim/game/loot_lettering.h"
#include "devsim/game/renderer.h"
#include "devsim/game/upgrade_list.h"

namespace devsim::game {

// Rows are painted into an image of their own and then copied into the view. This cuts rows that
// are scrolled halfway out at the view's edge instead of letting them spill over the panel and
// heading.
void Renderer::upgrade_list(cv::Mat& img, const GameState& state) {
  // The list covers the village with a plain backdrop: the rows are the only text.
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(55, 45, 40),
                    cv::Scalar(30, 25, 20));
  const Layout& L = layout_;
  draw_panel(img, L.list_panel, cv::Scalar(70, 90, 110), cv::Scalar(30, 40, 50), L.px(6), L.px(18));
  TextStyle head;
  head.height = L.px(40);
  head.outline_px = L.px(3);
  text_.draw(img, "Yükseltmeler", {L.list_panel.x + L.px(40), L.list_panel.y + L.px(62)}, head);
  draw_button(img, L.list_close, "close", text_, L);

  const std::vector<UpgradeRow> rows = upgrade_rows(state.wall_row, state.wall_level);
  cv::Rect view = L.list_view;
  // Same size as the view and same type as img, as the copy at the end needs to land in the
  // frame's own pixels. Coordinates inside it start at the view's corner, not at the frame's.
  cv::Mat list(view.size(), img.type(), cv::Scalar(190, 222, 235));
  TextStyle name;
  name.height = L.px(32);
  name.fill = cv::Scalar(35, 35, 40);
  name.bold = true;
  TextStyle detail = name;
  detail.height = L.px(24);
  detail.bold = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The scroll offset is in pixels and moves rows up. With rows 100 high and a scroll of 250,
    // row 2 starts at -50 and is partly visible.
    int top = static_cast<int>(i) * L.row_height - state.list_scroll;
    // Skips rows wholly outside the view: in the same example row 1 starts at -150 and ends at
    // -50, so it is left out. A row that only touches the edge counts as outside.
    if (top + L.row_height <= 0 || top >= view.height) continue;
    cv::Rect row(L.px(6), top + L.px(4), view.width - L.px(12), L.row_height - L.px(8));
    cv::line(list, {row.x, top + L.row_height - 1}, {row.x + row.width, top + L.row_height - 1},
             cv::Scalar(150, 180, 195), 1);
    const UpgradeRow& u = rows[i];
    text_.draw(list, u.name, {row.x + L.px(24), row.y + L.px(46)}, name);
    std::string price = group_thousands(u.price, ",");
    // Measured in the style it is drawn with, so that prices of different lengths all end 80 units
    // before the row's right edge, just ahead of the currency word at 70.
    int price_w = text_.measure(price, detail).width;
    text_.draw(list, price, {row.x + row.width - L.px(80) - price_w, row.y + L.px(46)}, detail);
    // The currency as a word: icons between rows confuse a reader's line finding.
    text_.draw(list, u.elixir ? "iksir" : "altın", {row.x + row.width - L.px(70), row.y + L.px(46)},
               detail);
  }
  // img(view) refers to part of the frame without copying it, so this writes straight into img.
  list.copyTo(img(view));
}

// Layers matter here: the village, the dimming over it, then the panel with its texts and buttons
// at full brightness. The time is needed only for the warning.
void Renderer::wall_dialog(cv::Mat& img, const GameState& state, double now) {
  village(img, state);
  dim(img, 0.5);
  const Layout& L = layout_;
  cv::Rect d = L.wall_dialog;
  draw_panel(img, d, cv::Scalar(95, 105, 120), cv::Scalar(35, 40, 50), L.px(6), L.px(18));
  TextStyle head;
  head.height = L.px(40);
  head.outline_px = L.px(3);
  text_.draw_centred(img, "Duvarları Yükselt", {d.x, d.y + L.px(20), d.width, L.px(60)}, head);
  draw_button(img, L.wall_close, "close", text_, L);
  TextStyle body = head;
  body.height = L.px(28);
  const WallShopState& w = state.walls;
  text_.draw_centred(
      img,
      "Seviye " + std::to_string(state.wall_level) + " > " + std::to_string(state.wall_level + 1),
      {d.x, d.y + L.px(110), d.width, L.px(50)}, body);
  text_.draw_centred(
      img,
      "Seçili duvar: " + std::to_string(w.selected) + " / " + std::to_string(state.walls_at_level),
      {d.x, d.y + L.px(200), d.width, L.px(50)}, body);
  // A row of wall pieces, one lit per selected wall (up to ten shown).
  for (int i = 0; i < 10; ++i) {
    // With 3 selected, the pieces at index 0 to 2 are lit; with 40 all ten are, and only the text
    // above gives the exact count.
    cv::Rect piece = L.place(450 + 72.0 * i, 475, 60, 50);
    cv::rectangle(img, piece, cv::Scalar(40, 40, 45), cv::FILLED);
    cv::rectangle(img, {piece.x + 4, piece.y + 4, piece.width - 8, piece.height - 8},
                  i < w.selected ? cv::Scalar(150, 160, 170) : cv::Scalar(80, 85, 90), cv::FILLED);
  }
  draw_button(img, L.duvar_cikar, "duvar_cikar", text_, L);
  draw_button(img, L.duvar_ekle, "duvar_ekle", text_, L);
  draw_button(img, L.gold_pay, "gold_pay", text_, L);
  draw_button(img, L.yukselt_iksir, "yukselt_iksir", text_, L);
  // Prices above the pay buttons: white while the selection can be paid, orange once not.
  TextStyle price;
  // Set in plain pixels, unlike the other text of this dialog, so the prices do not grow with the
  // layout. The window they go into is likewise computed from the button's centre alone.
  price.height = 20;
  price.outline_px = 2;
  // Totals for the whole selection, not for one wall: 3 walls at 1,000,000 each show 3,000,000.
  const long long gold = w.selected * state.wall_price_gold;
  const long long elixir = w.selected * state.wall_price_elixir;
  struct P {
    cv::Rect button;
    long long price, have;
  };
  // Each price is compared with its own stock, so one button can show white while the other shows
  // orange.
  for (const P& p : {P{L.gold_pay, gold, state.resources.gold},
                     P{L.yukselt_iksir, elixir, state.resources.elixir}}) {
    // A price equal to the stock still counts as payable. Colours are in blue, green, red order,
    // which makes the second one orange.
    price.fill = p.price <= p.have ? cv::Scalar(255, 255, 255) : cv::Scalar(0, 140, 255);
    cv::Rect window = Layout::price_window(centre_of(p.button));
    std::string label = group_thousands(p.price, ",");
    int width = text_.measure(label, price).width;
    // Half of the unused width goes to the left of the text, so a short and a long price are both
    // centred in the window.
    text_.draw(img, label, {window.x + (window.width - width) / 2, window.y + 22}, price);
  }
  // The text may stay in the state after its time: from warning_until onwards it is simply no
  // longer drawn. Both times must come from the same clock.
  if (!w.warning.empty() && now < w.warning_until) {
    TextStyle warn;
    warn.height = L.px(36);
    warn.fill = cv::Scalar(30, 30, 235);
    warn.outline = cv::Scalar(20, 20, 40);
    warn.outline_px = L.px(4);
    cv::Rect band = L.capacity_band;
    // The band gives the horizontal extent only. The height is fixed at 405 to 465 units, just
    // above the row of wall pieces at 475.
    text_.draw_centred(img, w.warning, {band.x, L.px(405), band.width, L.px(60)}, warn);
  }
}

// Goes over a fresh village picture, not over the wall dialog, so the dialog's prices and count
// are no longer visible and are stated again here.
void Renderer::wall_confirm(cv::Mat& img, const GameState& state) {
  village(img, state);
  dim(img, 0.45);
  const Layout& L = layout_;
  cv::Rect d = L.wall_confirm;
  draw_panel(img, d, cv::Scalar(185, 215, 230), cv::Scalar(50, 60, 80), L.px(6), L.px(18));
  const WallShopState& w = state.walls;
  // Any value other than "gold", including an empty one, is shown and priced as elixir, so
  // pay_with should be set before this screen is drawn.
  bool gold = w.pay_with == "gold";
  // Uses the same selection and unit prices as wall_dialog(), so both windows show the same total
  // for an unchanged state.
  long long price = w.selected * (gold ? state.wall_price_gold : state.wall_price_elixir);
  TextStyle head;
  head.height = L.px(36);
  head.outline_px = L.px(3);
  text_.draw_centred(img, "Yükseltmeyi onayla", {d.x, d.y + L.px(20), d.width, L.px(60)}, head);
  TextStyle body;
  body.height = L.px(26);
  body.fill = cv::Scalar(50, 45, 40);
  body.bold = false;
  text_.draw_centred(
      img,
      std::to_string(w.selected) + " duvar " + (gold ? "altınla" : "iksirle") + " yükseltilsin mi?",
      {d.x, d.y + L.px(110), d.width, L.px(50)}, body);
  text_.draw_centred(img, "Bedel: " + group_thousands(price, ","),
                     {d.x, d.y + L.px(170), d.width, L.px(50)}, body);
  draw_button(img, L.wall_confirm_cancel, "cancel", text_, L);
  draw_button(img, L.tamam_duvar, "tamam_duvar", text_, L);
}

}  // namespace devsim::game
