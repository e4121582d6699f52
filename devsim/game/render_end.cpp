// After the fight: the end-battle question, the result and the summary with the way home.
#include <string>

#include <opencv2/imgproc.hpp>

#include "devsim/game/buttons.h"
#include "devsim/game/drawing.h"
#include "devsim/game/loot_lettering.h"
#include "devsim/game/renderer.h"

namespace devsim::game {

namespace {

// Builds a five-pointed star from ten points that alternate between radius r and 0.45 r. The first
// angle is -90 degrees, which points straight up because image y grows downwards, and each step
// adds 36 degrees.
void star(cv::Mat& img, cv::Point c, int r, cv::Scalar colour) {
  std::vector<cv::Point> pts;
  for (int i = 0; i < 10; ++i) {
    double a = -CV_PI / 2 + i * CV_PI / 5;
    // Even points are tips and odd points are notches: with r = 60 the notches lie 27 pixels from
    // the centre.
    double rr = i % 2 == 0 ? r : r * 0.45;
    pts.emplace_back(c.x + static_cast<int>(rr * std::cos(a)),
                     c.y + static_cast<int>(rr * std::sin(a)));
  }
  std::vector<std::vector<cv::Point>> polys{pts};
  cv::fillPoly(img, polys, colour, cv::LINE_AA);
  // The outline comes after the fill, which would otherwise cover its inner half.
  cv::polylines(img, polys, true, cv::Scalar(30, 30, 30), 3, cv::LINE_AA);
}

}  // namespace

// Draws the full battle frame first and then darkens it, so the state must hold whatever battle()
// needs, not just the screen value. The dialog follows dim() to keep its full brightness.
void Renderer::end_confirm(cv::Mat& img, const GameState& state, double now) {
  battle(img, state, now);
  dim(img, 0.45);
  const Layout& L = layout_;
  cv::Rect d = L.end_dialog;
  draw_panel(img, d, cv::Scalar(185, 215, 230), cv::Scalar(50, 60, 80), L.px(6), L.px(18));
  TextStyle head;
  head.height = L.px(38);
  head.outline_px = L.px(3);
  text_.draw_centred(img, "Savaşı bitir", {d.x, d.y + L.px(20), d.width, L.px(60)}, head);
  TextStyle body;
  body.height = L.px(26);
  body.fill = cv::Scalar(50, 45, 40);
  body.bold = false;
  text_.draw_centred(img, "Savaşı şimdi bitirmek istiyor musun?",
                     {d.x, d.y + L.px(130), d.width, L.px(60)}, body);
  draw_button(img, L.end_cancel, "cancel", text_, L);
  draw_button(img, L.tamam_onay, "tamam_onay", text_, L);
}

void Renderer::result(cv::Mat& img, const GameState& state) {
  const Layout& L = layout_;
  const ResultState& r = state.result;
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(60, 50, 40),
                    cv::Scalar(20, 15, 10));
  // Stars alone decide the heading: with zero stars it reads as a defeat whatever the destruction
  // figure says.
  title(img, r.stars > 0 ? "Zafer!" : "Yenilgi", L.px(60));
  for (int i = 0; i < 3; ++i) {
    // Centres fall at 650, 800 and 950 units, so the middle star sits at half of the 1600 units
    // that the text rows span. With two stars, indexes 0 and 1 are lit and index 2 stays grey.
    star(img, {L.px(650 + 150.0 * i), L.px(250)}, L.px(60),
         i < r.stars ? cv::Scalar(40, 210, 250) : cv::Scalar(90, 90, 90));
  }
  TextStyle body;
  body.height = L.px(34);
  body.outline_px = L.px(3);
  text_.draw_centred(img, "Toplam hasar: %" + std::to_string(r.destruction),
                     L.place(0, 350, 1600, 60), body);
  text_.draw_centred(img, "Kazanılan ganimet", L.place(0, 440, 1600, 60), body);
  const std::string lines[] = {"Altın: " + group_thousands(r.gained.gold, ","),
                               "İksir: " + group_thousands(r.gained.elixir, ","),
                               "Kara iksir: " + group_thousands(r.gained.dark, ",")};
  for (int i = 0; i < 3; ++i) {
    text_.draw_centred(img, lines[i], L.place(0, 510 + 70.0 * i, 1600, 60), body);
  }
  draw_button(img, L.tamam, "tamam", text_, L);
}

void Renderer::summary(cv::Mat& img, const GameState& state) {
  const Layout& L = layout_;
  vertical_gradient(img, {0, 0, img.cols, img.rows}, cv::Scalar(110, 80, 60),
                    cv::Scalar(50, 35, 25));
  title(img, "Savaş Özeti", L.px(60));
  TextStyle body;
  body.height = L.px(34);
  body.outline_px = L.px(3);
  // One, two and three stars give 12, 16 and 20, while no star gives a flat -12. The number is
  // worked out here for display and is not written back to the state.
  int trophies = state.result.stars > 0 ? 8 + 4 * state.result.stars : -12;
  // std::to_string writes a minus sign but no plus, so the plus is added by hand for gains.
  text_.draw_centred(img,
                     std::string("Kupa: ") + (trophies > 0 ? "+" : "") + std::to_string(trophies),
                     L.place(0, 300, 1600, 60), body);
  text_.draw_centred(img, "Ordun yeniden eğitiliyor", L.place(0, 400, 1600, 60), body);
  draw_icon(img, Icon::shield, L.place(740, 480, 120, 140), cv::Scalar(60, 180, 240));
  draw_button(img, L.eve_don, "eve_don", text_, L);
}

}  // namespace devsim::game
