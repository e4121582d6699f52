#pragma once
// Shapes every screen is built from: gradients, rounded panels and the small icons of buttons.
#include <opencv2/core.hpp>

namespace devsim::game {

enum class Icon {
  none,
  swords,
  magnifier,
  arrow,
  flag,
  house,
  hammer,
  plus,
  minus,
  coin,
  drop,
  check,
  cross,
  shield
};

void vertical_gradient(cv::Mat& img, cv::Rect r, cv::Scalar top, cv::Scalar bottom);
void fill_rounded(cv::Mat& img, cv::Rect r, int radius, cv::Scalar colour);
// A rounded panel with a border, as the game's dialogs have.
void draw_panel(cv::Mat& img, cv::Rect r, cv::Scalar fill, cv::Scalar border, int border_px,
                int radius);
void draw_icon(cv::Mat& img, Icon icon, cv::Rect box, cv::Scalar colour);
// Darkens everything outside nothing: a dim veil over the whole frame, as behind a dialog.
void dim(cv::Mat& img, double keep);

}  // namespace devsim::game
