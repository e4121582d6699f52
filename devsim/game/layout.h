#pragma once
// Where everything sits on screen, for one display size. Positions are drawn on a 1600x900
// design and scaled; the wall dialog keeps the pixel offsets its row of buttons is built around.
#include <opencv2/core.hpp>

namespace devsim::game {

class Layout {
 public:
  Layout(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // A design-space length in device pixels.
  int px(double design) const;
  // A design-space rectangle in device pixels.
  cv::Rect place(double x, double y, double w, double h) const;
  // A rectangle of the given design size around a device-pixel centre.
  cv::Rect around(cv::Point centre, double w, double h) const;
  // The rectangle of a ratio box (fractions of width and height), ends excluded.
  cv::Rect ratio_box(double x0, double y0, double x1, double y1) const;

  // Home
  cv::Rect saldir_ana, guclendir;
  // Match menu and army screen
  cv::Rect eslesme_bul, menu_close, saldir_rakip, army_close;
  // Battle
  cv::Rect ileri, end_button, card_bar, timer_box;
  cv::Point red_area_centre;
  cv::Size red_area_axes;
  int warning_baseline;
  cv::Rect card(int index) const;
  cv::Rect card_count(int index) const;  // the band under the card where its count is written
  cv::Rect loot_box(int index) const;    // 0 gold, 1 elixir, 2 dark
  // End of battle
  cv::Rect end_dialog, tamam_onay, end_cancel, tamam, eve_don;
  // Upgrade list
  cv::Rect list_panel, list_view, list_close;
  int row_height;
  // Wall chosen on the village, and the wall dialog
  cv::Rect wall_bar, single_upgrade, daha_fazlasini_yukselt;
  cv::Rect wall_dialog, duvar_cikar, duvar_ekle, gold_pay, yukselt_iksir, wall_close;
  cv::Rect capacity_band;
  cv::Rect wall_confirm, tamam_duvar, wall_confirm_cancel;
  // Unexpected dialog
  cv::Rect popup, popup_close;
  // Android launcher
  cv::Rect game_icon;

  // The price window that sits above a pay button centred at `button`.
  static cv::Rect price_window(cv::Point button);
  static constexpr int GOLD_PAY_OFFSET = 162;

 private:
  int width_, height_;
  double sx_, sy_, s_;
};

cv::Point centre_of(const cv::Rect& r);

}  // namespace devsim::game
