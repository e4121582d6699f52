/*
 * Turns a 1600x900 design into device rectangles for one display size. The constructor fixes the
 * scales and then the named areas, while cards, counts and loot boxes are computed on request.
 * Positions mostly stretch with each axis, but sizes use the smaller scale so that shapes keep
 * their proportions.
 */
#include "devsim/game/layout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace devsim::game {

cv::Point centre_of(const cv::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Members initialise in the order the class declares them, so s_ must stay declared after sx_ and
// sy_.
Layout::Layout(int width, int height)
    : width_(width),
      height_(height),
      sx_(width / 1600.0),
      sy_(height / 900.0),
      s_(std::min(sx_, sy_)) {
  if (width < 320 || height < 180 || width > 8192 || height > 8192) {
    throw std::invalid_argument("display size must be between 320x180 and 8192x8192");
  }
  saldir_ana = place(24, 736, 156, 140);
  guclendir = place(1416, 752, 160, 124);

  eslesme_bul = place(1010, 600, 320, 104);
  menu_close = place(1490, 30, 80, 80);
  saldir_rakip = place(1250, 770, 310, 100);
  // Copies menu_close, which must be set first.
  army_close = menu_close;

  ileri = place(1350, 560, 226, 96);
  end_button = place(24, 596, 210, 84);
  // The height is taken from the same truncated top, so the bar ends exactly at the screen's
  // bottom edge.
  card_bar = cv::Rect(0, static_cast<int>(700 * sy_), width, height - static_cast<int>(700 * sy_));
  timer_box = place(1330, 20, 250, 90);
  red_area_centre = {static_cast<int>(800 * sx_), static_cast<int>(400 * sy_)};
  red_area_axes = {static_cast<int>(250 * sx_), static_cast<int>(150 * sy_)};
  warning_baseline = static_cast<int>(0.295 * height);

  end_dialog = place(450, 250, 700, 400);
  tamam_onay = place(840, 520, 230, 90);
  end_cancel = place(530, 520, 230, 90);
  tamam = place(680, 770, 240, 90);
  eve_don = place(640, 770, 320, 96);

  list_panel = place(440, 90, 1040, 770);
  list_view = place(470, 190, 980, 640);
  list_close = place(1400, 100, 70, 70);
  row_height = px(80);

  wall_bar = place(0, 730, 1600, 170);
  single_upgrade = place(540, 760, 220, 110);
  daha_fazlasini_yukselt = place(800, 760, 280, 110);

  wall_dialog = place(300, 130, 1000, 640);
  wall_close = place(1220, 140, 64, 64);
  cv::Point add_centre{static_cast<int>(620 * sx_), static_cast<int>(640 * sy_)};
  duvar_ekle = around(add_centre, 120, 70);
  duvar_cikar = around({add_centre.x - px(160), add_centre.y}, 120, 70);
  // This offset is in device pixels and does not scale, unlike the other gaps in the row. At
  // 1600x900 the centres fall at 460, 620, 782 and 962.
  cv::Point gold_centre{add_centre.x + GOLD_PAY_OFFSET, add_centre.y};
  gold_pay = around(gold_centre, 150, 70);
  yukselt_iksir = around({gold_centre.x + px(180), add_centre.y}, 150, 70);
  capacity_band = ratio_box(0.1, 0.28, 0.95, 0.55);

  wall_confirm = place(450, 250, 700, 400);
  tamam_duvar = place(830, 530, 240, 90);
  wall_confirm_cancel = place(530, 530, 240, 90);

  popup = place(480, 220, 640, 420);
  popup_close = place(1056, 232, 52, 52);

  game_icon = place(120, 120, 140, 140);
}

int Layout::px(double design) const { return static_cast<int>(std::lround(design * s_)); }

cv::Rect Layout::place(double x, double y, double w, double h) const {
  // On an 800x900 display, place(1416, 752, 160, 124) gives x 708, y 752 and a size of 80x62.
  return {static_cast<int>(std::lround(x * sx_)), static_cast<int>(std::lround(y * sy_)), px(w),
          px(h)};
}

cv::Rect Layout::around(cv::Point centre, double w, double h) const {
  int pw = px(w), ph = px(h);
  // Halves as centre_of does, so centre_of returns the given centre exactly, odd sizes included.
  return {centre.x - pw / 2, centre.y - ph / 2, pw, ph};
}

cv::Rect Layout::ratio_box(double x0, double y0, double x1, double y1) const {
  int left = static_cast<int>(x0 * width_), top = static_cast<int>(y0 * height_);
  // Both edges are truncated before subtracting, so boxes that share a ratio meet without a gap.
  // At height 900, 0.131 to 0.167 gives 117 to 150, 33 pixels.
  return {left, top, static_cast<int>(x1 * width_) - left, static_cast<int>(y1 * height_) - top};
}

// At 1600x900 cards start 112 pixels apart, leaving gaps of 12; index 13 is the last that fits,
// ending at 1580.
cv::Rect Layout::card(int index) const { return place(24 + 112.0 * index, 716, 100, 120); }

cv::Rect Layout::card_count(int index) const {
  cv::Rect c = card(index);
  return {c.x, c.y + c.height + px(3), c.width, px(40)};
}

cv::Rect Layout::loot_box(int index) const {
  static constexpr double TOP[] = {0.131, 0.183, 0.233};
  static constexpr double BOTTOM[] = {0.167, 0.219, 0.269};
  // The index goes straight into three-entry tables, so callers must pass 0 to 2.
  return ratio_box(0.0344, TOP[index], 0.195, BOTTOM[index]);
}

// Fixed device pixels at every display size. The window ends 37 pixels above the button's centre,
// just clear of a full-scale button 70 high.
cv::Rect Layout::price_window(cv::Point button) { return {button.x - 61, button.y - 66, 118, 29}; }

}  // namespace devsim::game
