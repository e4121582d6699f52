// The battle screen: the opponent's village on seeded ground, the loot, the card bar, the
// end-battle or surrender button, and the red warning band.
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "devsim/game/buttons.h"
#include "devsim/game/card_art.h"
#include "devsim/game/drawing.h"
#include "devsim/game/ground.h"
#include "devsim/game/loot_lettering.h"
#include "devsim/game/renderer.h"
#include "devsim/game/seeded.h"

namespace devsim::game {

namespace {

// Strong red is kept for the warning lettering: anything of the field that comes out bright
// red is darkened, so the warning is the only such red on the battle screen.
void mute_strong_reds(cv::Mat& img) {
  cv::Mat hsv, low, high;
  cv::cvtColor(img, hsv, cv::COLOR_BGR2HSV);
  // Red sits at both ends of OpenCV's hue scale, which runs from 0 to 179, so it takes two ranges
  // joined into one mask. Dull or dark reds fall under the limits of 100 and are left alone.
  cv::inRange(hsv, cv::Scalar(0, 100, 100), cv::Scalar(12, 255, 255), low);
  cv::inRange(hsv, cv::Scalar(168, 100, 100), cv::Scalar(180, 255, 255), high);
  cv::Mat red = low | high;
  cv::Mat darker;
  img.convertTo(darker, -1, 0.7, 0);
  darker.copyTo(img, red);
}

}  // namespace

// Builds each opponent's field once and keeps it by index, so within one Renderer an index must
// stand for the same opponent. The returned reference is into the cache and can die when a later
// call clears it; battle() copies it at once.
const cv::Mat& Renderer::battlefield(const Opponent& opponent) {
  auto it = battlefield_cache_.find(opponent.index);
  if (it != battlefield_cache_.end()) return it->second;
  // Five fields are kept at most; a sixth opponent empties the cache before its own is added.
  if (battlefield_cache_.size() > 4) battlefield_cache_.clear();
  const Layout& L = layout_;
  cv::Mat img = make_ground({L.width(), L.height()}, opponent.lettering.ground_seed);
  // The no-drop zone around the village: a dark red tint with a dark red rim.
  cv::Mat tint = img.clone();
  // The tint is a copy that differs only inside the ellipse, so the blend leaves the outside as it
  // was. Inside, a green of 150 becomes about 0.65 * 150 + 0.35 * 30 = 108.
  cv::ellipse(tint, L.red_area_centre, L.red_area_axes, 0, 0, 360, cv::Scalar(30, 30, 90),
              cv::FILLED, cv::LINE_AA);
  cv::addWeighted(img, 0.65, tint, 0.35, 0, img);
  cv::ellipse(img, L.red_area_centre, L.red_area_axes, 0, 0, 360, cv::Scalar(40, 40, 105), L.px(4),
              cv::LINE_AA);
  // The village inside it; roofs in blues, greens and yellows.
  SeededRandom r(mix_seed(opponent.lettering.ground_seed, 0xBA5E));
  static const cv::Scalar ROOFS[] = {
      {180, 110, 50}, {60, 170, 90}, {50, 200, 220}, {150, 80, 140}, {120, 120, 120}};
  // Nine houses go round in steps of 0.7 radians with some jitter, their centres at 0.2 to 0.75 of
  // the zone's axes, so these stay inside the rim.
  for (int i = 0; i < 9; ++i) {
    double angle = i * 0.7 + r.fraction();
    double rad = 0.2 + 0.55 * r.fraction();
    cv::Point c(
        L.red_area_centre.x + static_cast<int>(std::cos(angle) * rad * L.red_area_axes.width),
        L.red_area_centre.y + static_cast<int>(std::sin(angle) * rad * L.red_area_axes.height));
    int w = L.px(40 + 40 * r.fraction());
    cv::Rect b(c.x - w / 2, c.y - w / 2, w, w);
    cv::rectangle(img, b, cv::Scalar(35, 35, 40), cv::FILLED);
    cv::rectangle(img, {b.x + 3, b.y + 3, b.width - 6, b.height - 6}, ROOFS[r.between(0, 4)],
                  cv::FILLED);
  }
  // Runs after the ground, zone and houses are painted but before the picture is cached, so the
  // markers and lettering drawn later keep their own colours.
  mute_strong_reds(img);
  return battlefield_cache_.emplace(opponent.index, img).first->second;
}

void Renderer::battle(cv::Mat& img, const GameState& state, double now) {
  // The caller must make sure a battle exists; the optional is not checked. Painting then runs
  // from back to front, starting with the field, which covers the whole frame.
  const BattleState& b = *state.battle;
  battlefield(b.opponent).copyTo(img);
  for (const Marker& m : b.markers) {
    cv::circle(img, m.at, layout_.px(7), cv::Scalar(25, 25, 25), cv::FILLED, cv::LINE_AA);
    cv::circle(img, m.at, layout_.px(5), m.colour, cv::FILLED, cv::LINE_AA);
  }
  battle_hud(img, b, now, state);
  card_bar(img, b);
  const Layout& L = layout_;
  if (!b.started) {
    draw_button(img, L.ileri, "ileri", text_, L);
    draw_button(img, L.end_button, "savasi_bitir", text_, L);
  } else {
    // Once a unit is on the field the next button is gone, and the end button shows "teslim_ol"
    // until the first star, at 50 percent destruction.
    draw_button(img, L.end_button, b.stars() > 0 ? "savasi_bitir" : "teslim_ol", text_, L);
  }
  // The warning goes by time alone: its text stays in the state but is no longer drawn once now
  // reaches warning_until. It is painted last, over everything else.
  if (!b.warning.empty() && now < b.warning_until) {
    TextStyle warn;
    warn.height = L.px(40);
    warn.fill = cv::Scalar(30, 30, 235);
    warn.outline = cv::Scalar(20, 20, 40);
    warn.outline_px = L.px(4);
    int width = text_.measure(b.warning, warn).width;
    text_.draw(img, b.warning, {(img.cols - width) / 2, L.warning_baseline}, warn);
  }
}

void Renderer::battle_hud(cv::Mat& img, const BattleState& b, double now, const GameState& state) {
  const Layout& L = layout_;
  TextStyle small;
  small.height = L.px(22);
  small.outline_px = L.px(3);
  text_.draw(img, "Rakip #" + std::to_string(b.opponent.index), {L.px(56), L.px(48)}, small);
  text_.draw(img, "Mevcut ganimet:", {L.px(56), static_cast<int>(0.115 * L.height())}, small);
  // The loot shown shrinks with the damage: at 50 percent, 501 gold reads 250 after truncation.
  // Destruction is capped at 100, so the figures never go below zero.
  double left = 1.0 - b.destruction() / 100.0;
  const long long shown[] = {
      static_cast<long long>(static_cast<double>(b.opponent.loot.gold) * left),
      static_cast<long long>(static_cast<double>(b.opponent.loot.elixir) * left),
      static_cast<long long>(static_cast<double>(b.opponent.loot.dark) * left)};
  const cv::Scalar colours[] = {{40, 210, 250}, {220, 90, 220}, {90, 50, 70}};
  const Icon icons[] = {Icon::coin, Icon::drop, Icon::drop};
  for (int i = 0; i < 3; ++i) {
    cv::Rect box = L.loot_box(i);
    draw_loot_figure(img, box, shown[i], b.opponent.lettering, text_, L);
    int x = static_cast<int>(0.235 * L.width());
    draw_icon(img, icons[i], {x, box.y, box.height, box.height}, colours[i]);
  }
  cv::Rect t = L.timer_box;
  cv::rectangle(img, t, cv::Scalar(30, 25, 25), cv::FILLED);
  // Before the first unit lands the full battle time is shown and stands still; afterwards it
  // counts down and stops at zero.
  double remaining =
      b.started ? std::max(0.0, state.battle_time - (now - b.started_at)) : state.battle_time;
  // Rounding up keeps 0:00 for when the time has run out: 59.2 seconds left shows as 1:00.
  int secs = static_cast<int>(std::ceil(remaining));
  char clock[16];
  std::snprintf(clock, sizeof clock, "%d:%02d", secs / 60, secs % 60);
  text_.draw(img, b.started ? "Kalan süre" : "Keşif", {t.x + L.px(14), t.y + L.px(32)}, small);
  TextStyle big = small;
  big.height = L.px(36);
  text_.draw(img, clock, {t.x + L.px(14), t.y + L.px(76)}, big);
  // Truncated, so 49.6 reads 49 and the display does not show 50 before the first star is earned.
  text_.draw(img, "Hasar %" + std::to_string(static_cast<int>(b.destruction())),
             {t.x + L.px(120), t.y + L.px(76)}, small);
}

void Renderer::card_bar(cv::Mat& img, const BattleState& b) {
  const Layout& L = layout_;
  vertical_gradient(img, L.card_bar, cv::Scalar(50, 60, 75), cv::Scalar(25, 30, 40));
  for (std::size_t i = 0; i < b.cards.size(); ++i) {
    const CardState& c = b.cards[i];
    CardLook look;
    look.count = c.left;
    // A selection of -1 matches no card.
    look.selected = static_cast<int>(i) == b.selected;
    look.used_up = c.used_up();
    // A hero's card stays usable after deployment until the ability is spent, at which point
    // used_up() turns true.
    look.ability_ready = c.unit->kind == UnitKind::hero && c.deployed && !c.ability_used;
    int index = static_cast<int>(i);
    draw_card(img, L.card(index), L.card_count(index), *c.unit, look, text_, L);
  }
}

}  // namespace devsim::game
