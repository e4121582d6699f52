// The player's own village: home screen, and the village with a wall chosen.
#include <string>

#include <opencv2/imgproc.hpp>

#include "devsim/game/buttons.h"
#include "devsim/game/drawing.h"
#include "devsim/game/ground.h"
#include "devsim/game/loot_lettering.h"
#include "devsim/game/renderer.h"

namespace devsim::game {

namespace {

// Paints a dark block over the whole rectangle and lays the wall and roof on it. What remains
// uncovered forms the 3 pixel frame around the wall and the dark corners beside the roof.
void building(cv::Mat& img, cv::Rect r, cv::Scalar roof, cv::Scalar wall) {
  cv::rectangle(img, r, cv::Scalar(30, 30, 35), cv::FILLED);
  cv::rectangle(img, {r.x + 3, r.y + r.height / 3, r.width - 6, r.height * 2 / 3 - 3}, wall,
                cv::FILLED);
  // The roof is a triangle over the top third. Its base sits at r.y + r.height / 3, the same
  // expression the wall uses for its top edge, so the two meet without a gap.
  std::vector<std::vector<cv::Point>> roof_poly{
      {{r.x, r.y + r.height / 3}, {r.x + r.width / 2, r.y}, {r.x + r.width, r.y + r.height / 3}}};
  cv::fillPoly(img, roof_poly, roof, cv::LINE_AA);
}

}  // namespace

// Base picture for home(), wall_selected(), wall_dialog() and wall_confirm(). It overwrites the
// whole image, so it has to run before anything else is drawn.
void Renderer::village(cv::Mat& img, const GameState& state) {
  // The ground and buildings are drawn once, on the first call, and reused from then on. Nothing
  // that depends on the state may go into this block, because later states would still show the
  // first one's picture. The size is also fixed here, which works because render() makes its
  // images from the same layout.
  if (village_cache_.empty()) {
    const Layout& L = layout_;
    // A constant seed, so each renderer asks for the same ground at a given size.
    village_cache_ = make_ground(img.size(), 0x5EED);
    cv::Rect yard = L.place(380, 190, 840, 460);
    cv::rectangle(village_cache_, yard, cv::Scalar(70, 120, 150), cv::FILLED);
    const cv::Scalar wall_colour(120, 120, 125);
    cv::rectangle(village_cache_, yard, cv::Scalar(40, 40, 45), L.px(16));
    // The thinner line on top of the 16 unit dark one leaves about 3 units of dark edge on either
    // side of the wall.
    cv::rectangle(village_cache_, yard, wall_colour, L.px(10));
    struct B {
      double x, y, w, h;
      cv::Scalar roof, wall;
    };
    const B blocks[] = {{700, 330, 200, 170, {60, 140, 220}, {150, 190, 210}},
                        {430, 230, 120, 110, {200, 120, 60}, {170, 170, 170}},
                        {1050, 230, 120, 110, {160, 60, 150}, {170, 160, 170}},
                        {450, 500, 130, 110, {40, 190, 220}, {150, 170, 180}},
                        {1030, 500, 130, 110, {120, 160, 60}, {150, 170, 160}},
                        {600, 230, 90, 80, {90, 90, 90}, {160, 150, 140}},
                        {930, 540, 80, 70, {60, 90, 160}, {150, 150, 150}}};
    for (const B& b : blocks) building(village_cache_, L.place(b.x, b.y, b.w, b.h), b.roof, b.wall);
  }
  // Copies the pixels instead of sharing them; assigning the Mat would let overlays drawn later on
  // img end up in the cache.
  village_cache_.copyTo(img);
  if (state.walls_upgraded > 0) {
    // Upgraded walls show in a brighter stone.
    cv::Rect yard = layout_.place(380, 190, 840, 460);
    // The bright part grows along the top edge from the left: 25 upgraded with 100 at this level
    // covers a quarter of the width. The maximum with 1 avoids dividing by zero, and the minimum
    // stops the line at the yard's corner.
    double share = std::min(
        1.0, static_cast<double>(state.walls_upgraded) / std::max(1, state.walls_at_level));
    cv::line(img, {yard.x, yard.y}, {yard.x + static_cast<int>(yard.width * share), yard.y},
             cv::Scalar(170, 200, 215), layout_.px(10));
  }
}

void Renderer::resources_bar(cv::Mat& img, const GameState& state) {
  const Layout& L = layout_;
  struct Row {
    long long value, cap;
    cv::Scalar colour;
    Icon icon;
  };
  const Row rows[] = {{state.resources.gold, state.capacity.gold, {40, 210, 250}, Icon::coin},
                      {state.resources.elixir, state.capacity.elixir, {220, 90, 220}, Icon::drop},
                      {state.resources.dark, state.capacity.dark, {70, 40, 60}, Icon::drop}};
  TextStyle style;
  style.height = L.px(26);
  style.outline_px = L.px(3);
  TextStyle small = style;
  small.height = L.px(16);
  small.outline_px = L.px(2);
  for (int i = 0; i < 3; ++i) {
    cv::Rect bar = L.place(1230, 24 + 62.0 * i, 300, 44);
    cv::rectangle(img, bar, cv::Scalar(30, 25, 25), cv::FILLED);
    // A capacity of zero or less gives an empty bar instead of a division by zero, and a stock
    // above capacity is drawn as full. With 3 of 4 million in a bar 300 pixels wide, 220 of the
    // inner 294 pixels are filled.
    double share =
        rows[i].cap > 0
            ? std::min(1.0, static_cast<double>(rows[i].value) / static_cast<double>(rows[i].cap))
            : 0.0;
    cv::rectangle(img,
                  {bar.x + 3, bar.y + 3, static_cast<int>((bar.width - 6) * share), bar.height - 6},
                  rows[i].colour * 0.7, cv::FILLED);
    // The number shown is the real value, even when the bar itself has been capped at full.
    text_.draw(img, group_thousands(rows[i].value, ","), {bar.x + L.px(10), bar.y + L.px(33)},
               style);
    text_.draw(img, "Maks: " + group_thousands(rows[i].cap, ","),
               {bar.x + L.px(170), bar.y + L.px(40)}, small);
    // The icon is a square as high as the bar, placed to its right. Bar end 1530, gap 6 and icon
    // 44 add up to 1580, which still fits the 1600 unit width.
    draw_icon(img, rows[i].icon, {bar.x + bar.width + L.px(6), bar.y, bar.height, bar.height},
              rows[i].colour);
  }
}

void Renderer::home(cv::Mat& img, const GameState& state) {
  village(img, state);
  resources_bar(img, state);
  const Layout& L = layout_;
  TextStyle name;
  name.height = L.px(28);
  name.outline_px = L.px(3);
  cv::rectangle(img, L.place(20, 20, 300, 80), cv::Scalar(60, 40, 30), cv::FILLED);
  // The rectangle has no size because only its corner is wanted: place() turns the position into
  // pixels and the text offset is added afterwards.
  text_.draw(img, "Köy Reisi", L.place(40, 30, 0, 0).tl() + cv::Point(0, L.px(30)), name);
  name.height = L.px(20);
  text_.draw(img, "Belediye Binası 12", L.place(40, 62, 0, 0).tl() + cv::Point(0, L.px(24)), name);
  draw_button(img, L.saldir_ana, "saldir_ana", text_, L);
  draw_button(img, L.guclendir, "guclendir", text_, L);
}

void Renderer::wall_selected(cv::Mat& img, const GameState& state) {
  village(img, state);
  const Layout& L = layout_;
  // Must keep the same numbers as the yard in village(), or the yellow marker drifts away from the
  // wall it frames. The marker is always at the top left corner, whichever wall the state refers
  // to.
  cv::Rect yard = L.place(380, 190, 840, 460);
  cv::rectangle(img, {yard.x - L.px(12), yard.y - L.px(12), L.px(80), L.px(24)},
                cv::Scalar(80, 255, 255), L.px(4));
  cv::rectangle(img, L.wall_bar, cv::Scalar(50, 40, 35), cv::FILLED);
  TextStyle info;
  info.height = L.px(30);
  info.outline_px = L.px(3);
  text_.draw(img, "Duvar (Seviye " + std::to_string(state.wall_level) + ")",
             {L.px(40), L.wall_bar.y + L.px(70)}, info);
  // The style is reused with a new height, which is fine because the line above it has already
  // been painted.
  info.height = L.px(22);
  text_.draw(img, std::to_string(state.walls_at_level) + " duvar bu seviyede",
             {L.px(40), L.wall_bar.y + L.px(110)}, info);
  draw_button(img, L.single_upgrade, "single_upgrade", text_, L);
  draw_button(img, L.daha_fazlasini_yukselt, "daha_fazlasini_yukselt", text_, L);
}

}  // namespace devsim::game
