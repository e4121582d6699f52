/*
 * Turns a game state into one finished frame. render() starts from a blank image, lets the method
 * for the current screen paint it, and lays a popup over the result if one is due. The layout set
 * at construction gives the frame size and scales the measurements, and title() and popup() are
 * shared by whichever screen needs them.
 */
#include "devsim/game/renderer.h"

#include <opencv2/imgproc.hpp>

#include "devsim/game/buttons.h"
#include "devsim/game/drawing.h"

namespace devsim::game {

Renderer::Renderer(Layout layout) : layout_(layout) {}

// cv::Mat takes rows before columns, hence height first. The format is three 8-bit channels in
// OpenCV's blue, green, red order.
cv::Mat Renderer::blank() const {
  return cv::Mat(layout_.height(), layout_.width(), CV_8UC3, cv::Scalar(40, 30, 25));
}

// y is in pixels and already scaled, as the callers pass L.px(...); the heights inside are scaled
// here.
void Renderer::title(cv::Mat& img, const std::string& text, int y) {
  TextStyle style;
  style.height = layout_.px(48);
  style.outline_px = layout_.px(4);
  text_.draw_centred(img, text, {0, y, img.cols, layout_.px(70)}, style);
}

cv::Mat Renderer::render(const GameState& state, double now) {
  cv::Mat img = blank();
  // There is no default case, so a Screen value without a case leaves the plain background.
  switch (state.screen) {
    case Screen::launcher:
      launcher(img);
      break;
    case Screen::loading:
      loading(img, state, now);
      break;
    case Screen::home:
      home(img, state);
      break;
    case Screen::match_menu:
      match_menu(img);
      break;
    case Screen::army:
      army(img, state);
      break;
    case Screen::searching:
      searching(img);
      break;
    case Screen::battle:
      battle(img, state, now);
      break;
    case Screen::end_confirm:
      end_confirm(img, state, now);
      break;
    case Screen::result:
      result(img, state);
      break;
    case Screen::summary:
      summary(img, state);
      break;
    case Screen::upgrade_list:
      upgrade_list(img, state);
      break;
    case Screen::wall_selected:
      wall_selected(img, state);
      break;
    case Screen::wall_dialog:
      wall_dialog(img, state, now);
      break;
    case Screen::wall_confirm:
      wall_confirm(img, state);
      break;
  }
  // Comes last so that it covers any screen, and is held back while the game is not running even
  // if a message is waiting.
  if (state.popup && state.running) popup(img, *state.popup);
  return img;
}

// Darkens the finished screen beneath it, so it must run after that screen is complete.
void Renderer::popup(cv::Mat& img, const std::string& message) {
  dim(img, 0.5);
  draw_panel(img, layout_.popup, cv::Scalar(200, 225, 240), cv::Scalar(40, 60, 90), layout_.px(6),
             layout_.px(18));
  TextStyle head;
  head.height = layout_.px(40);
  head.outline_px = layout_.px(3);
  cv::Rect p = layout_.popup;
  text_.draw_centred(img, "Duyuru", {p.x, p.y + layout_.px(20), p.width, layout_.px(60)}, head);
  TextStyle body;
  body.height = layout_.px(26);
  body.fill = cv::Scalar(50, 45, 40);
  body.bold = false;
  text_.draw_centred(img, message, {p.x, p.y + layout_.px(150), p.width, layout_.px(80)}, body);
  TextStyle hint = body;
  hint.height = layout_.px(20);
  text_.draw_centred(img, "Kapatmak için dokun",
                     {p.x, p.y + p.height - layout_.px(90), p.width, layout_.px(60)}, hint);
  draw_button(img, layout_.popup_close, "close", text_, layout_);
}

}  // namespace devsim::game
