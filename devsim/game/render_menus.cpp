// Screens around the village: the Android launcher, loading, the match menu, the army and the
// search.
#include <string>

#include <opencv2/imgproc.hpp>

#include "devsim/game/buttons.h"
#include "devsim/game/drawing.h"
#include "devsim/game/renderer.h"
#include "devsim/game/unit_catalog.h"

namespace devsim::game {

// Takes no state, so the picture is the same on each call, including the clock, which is fixed
// text.
void Renderer::launcher(cv::Mat& img) {
  const Layout& L = layout_;
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(120, 60, 30),
                    cv::Scalar(60, 20, 40));
  struct App {
    const char* label;
    cv::Scalar colour;
    Icon icon;
  };
  const App apps[] = {{"Clash of Clans", {40, 160, 230}, Icon::shield},
                      {"Ayarlar", {140, 140, 140}, Icon::hammer},
                      {"Mağaza", {90, 180, 60}, Icon::arrow},
                      {"Tarayıcı", {200, 140, 40}, Icon::magnifier},
                      {"Kamera", {80, 80, 90}, Icon::check}};
  TextStyle label;
  label.height = L.px(20);
  label.outline_px = L.px(2);
  for (int i = 0; i < 5; ++i) {
    // The first app takes its rectangle from the layout, which keeps the drawn icon and the
    // layout's game_icon in one place. The others follow the formula and start at x = 340, 560,
    // 780 and 1000. The loop bound of 5 must match the number of entries in apps.
    cv::Rect icon = i == 0 ? L.game_icon : L.place(120 + 220.0 * i, 120, 140, 140);
    fill_rounded(img, icon, L.px(28), apps[i].colour);
    // The symbol fills the middle three fifths of the tile: a 140 pixel tile leaves a margin of 28
    // and a symbol 84 wide.
    draw_icon(img, apps[i].icon,
              {icon.x + icon.width / 5, icon.y + icon.height / 5, icon.width * 3 / 5,
               icon.height * 3 / 5},
              cv::Scalar(250, 250, 250));
    // The label box reaches 40 units past the icon on both sides, so a name may be wider than its
    // icon and still be centred under it.
    text_.draw_centred(
        img, apps[i].label,
        {icon.x - L.px(40), icon.y + icon.height + L.px(6), icon.width + L.px(80), L.px(30)},
        label);
  }
  TextStyle clock;
  clock.height = L.px(90);
  clock.bold = false;
  text_.draw_centred(img, "12:00", L.place(0, 500, 1600, 120), clock);
}

void Renderer::loading(cv::Mat& img, const GameState& state, double now) {
  const Layout& L = layout_;
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(90, 140, 200),
                    cv::Scalar(30, 60, 110));
  draw_icon(img, Icon::shield, L.place(700, 180, 200, 220), cv::Scalar(40, 160, 230));
  title(img, "Yükleniyor...", L.px(470));
  cv::Rect bar = L.place(450, 620, 700, 40);
  cv::rectangle(img, bar, cv::Scalar(30, 30, 30), cv::FILLED);
  double left = state.loading_until - now;
  // Only the time left is used, not the total loading time, so the bar follows a curve: 3 seconds
  // left gives 0.25, 1 second gives 0.5, and the deadline gives 1. The floor of 0.05 applies above
  // 19 seconds and keeps a sliver visible. Testing left <= 0 first also keeps the divisor above 1.
  double share = left <= 0 ? 1.0 : std::max(0.05, 1.0 - left / (left + 1.0));
  // Leaves a 4 pixel dark border on each side: in a bar 700 pixels wide, a share of 0.25 fills 173
  // of the inner 692 pixels.
  cv::rectangle(img,
                {bar.x + 4, bar.y + 4, static_cast<int>((bar.width - 8) * share), bar.height - 8},
                cv::Scalar(60, 220, 120), cv::FILLED);
}

void Renderer::match_menu(cv::Mat& img) {
  const Layout& L = layout_;
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(70, 90, 110),
                    cv::Scalar(40, 50, 60));
  title(img, "Savaş", L.px(30));
  // The two panels span 170 to 770 and 830 to 1430, which leaves equal outer margins on a 1600
  // unit width.
  cv::Rect single = L.place(170, 170, 600, 580), multi = L.place(830, 170, 600, 580);
  draw_panel(img, single, cv::Scalar(110, 150, 170), cv::Scalar(40, 50, 60), L.px(6), L.px(20));
  draw_panel(img, multi, cv::Scalar(150, 130, 100), cv::Scalar(40, 50, 60), L.px(6), L.px(20));
  TextStyle head;
  head.height = L.px(36);
  head.outline_px = L.px(3);
  text_.draw_centred(img, "Tek Oyunculu", {single.x, single.y + L.px(30), single.width, L.px(60)},
                     head);
  text_.draw_centred(img, "Çok Oyunculu", {multi.x, multi.y + L.px(30), multi.width, L.px(60)},
                     head);
  // Copied from head so that both share the remaining settings; changes made to body afterwards do
  // not reach head.
  TextStyle body = head;
  body.height = L.px(24);
  body.outline_px = L.px(2);
  text_.draw_centred(img, "Goblin haritası",
                     {single.x, single.y + L.px(260), single.width, L.px(50)}, body);
  text_.draw_centred(img, "Ganimet ve kupa kazan",
                     {multi.x, multi.y + L.px(200), multi.width, L.px(50)}, body);
  draw_icon(img, Icon::shield, L.place(1080, 420, 100, 110), cv::Scalar(60, 180, 240));
  // Buttons come after the panels, since a later draw covers an earlier one.
  draw_button(img, L.eslesme_bul, "eslesme_bul", text_, L);
  draw_button(img, L.menu_close, "close", text_, L);
}

// Lists the unit catalogue with its default counts rather than anything from the state, so each
// state gives the same army screen.
void Renderer::army(cv::Mat& img, const GameState& state) {
  const Layout& L = layout_;
  (void)state;
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(100, 110, 90),
                    cv::Scalar(50, 60, 45));
  title(img, "Ordu", L.px(30));
  cv::Rect panel = L.place(120, 130, 1360, 600);
  draw_panel(img, panel, cv::Scalar(140, 170, 185), cv::Scalar(40, 50, 60), L.px(6), L.px(20));
  TextStyle row;
  row.height = L.px(28);
  row.outline_px = L.px(3);
  const auto& units = unit_catalog();
  for (std::size_t i = 0; i < units.size(); ++i) {
    int col = static_cast<int>(i % 2), line = static_cast<int>(i / 2);
    std::string text = units[i].label;
    // A hero gets no count after its label.
    if (units[i].kind != UnitKind::hero) text += "  x" + std::to_string(units[i].default_count);
    // Whatever is neither troop nor hero falls into the last label, so a new UnitKind would be
    // listed as a spell until it gets its own case here.
    const char* kind = units[i].kind == UnitKind::troop  ? "Asker"
                       : units[i].kind == UnitKind::hero ? "Kahraman"
                                                         : "Büyü";
    text_.draw(img, std::string(kind) + ": " + text,
               {panel.x + L.px(60 + 660.0 * col), panel.y + L.px(80 + 100.0 * line)}, row);
  }
  draw_button(img, L.saldir_rakip, "saldir_rakip", text_, L);
  draw_button(img, L.army_close, "close", text_, L);
}

void Renderer::searching(cv::Mat& img) {
  const Layout& L = layout_;
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(230, 210, 190),
                    cv::Scalar(200, 180, 160));
  for (int i = 0; i < 14; ++i) {
    // Position and size come from the index alone, so the clouds are the same in each frame.
    // Height repeats every five circles and radius every three: index 7 gives x = 890, y = 380 and
    // radius 130.
    cv::Point c(L.px(120 + 110.0 * i), L.px(200 + 90.0 * (i % 5)));
    cv::circle(img, c, L.px(120 + 10.0 * (i % 3)), cv::Scalar(245, 240, 235), cv::FILLED,
               cv::LINE_AA);
  }
  TextStyle style;
  style.height = L.px(44);
  style.fill = cv::Scalar(90, 70, 60);
  // Drawn after the circles, some of which reach down into this band and would cover the text.
  text_.draw_centred(img, "Rakip aranıyor...", L.place(0, 600, 1600, 80), style);
}

}  // namespace devsim::game
