/*
 * Paints gradients, rounded panels and icons straight into the caller's image and keeps no state
 * between calls. draw_panel layers two fill_rounded shapes, one for the border and one for the
 * face. draw_icon places its strokes and polygons by fractions of the given box, so the same icon
 * follows the size of its button. Later shapes cover earlier ones, so an outline painted first
 * stays visible as a rim around the face painted over it.
 */
#include "devsim/game/drawing.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace devsim::game {

void vertical_gradient(cv::Mat& img, cv::Rect r, cv::Scalar top, cv::Scalar bottom) {
  // Clipping comes before the blend, so a partly hidden rectangle still runs from top to bottom
  // colour within its visible rows. With no overlap the height is 0 and nothing is drawn.
  r &= cv::Rect(0, 0, img.cols, img.rows);
  for (int y = 0; y < r.height; ++y) {
    // Five rows give t = 0, 0.25, 0.5, 0.75 and 1. A single row takes the top colour, which avoids
    // dividing by zero.
    double t = r.height > 1 ? static_cast<double>(y) / (r.height - 1) : 0.0;
    cv::Scalar c = top * (1.0 - t) + bottom * t;
    cv::line(img, {r.x, r.y + y}, {r.x + r.width - 1, r.y + y}, c, 1);
  }
}

void fill_rounded(cv::Mat& img, cv::Rect r, int radius, cv::Scalar colour) {
  // The radius is held to half the shorter side, so opposite corners cannot overlap: a 100x30 box
  // asked for 20 gets 15. A negative radius becomes 0, a plain rectangle.
  radius = std::max(0, std::min({radius, r.width / 2, r.height / 2}));
  cv::rectangle(img, cv::Rect(r.x + radius, r.y, r.width - 2 * radius, r.height), colour,
                cv::FILLED);
  // Together with the upright bar this forms a cross that leaves four corner squares open for the
  // circles below.
  cv::rectangle(img, cv::Rect(r.x, r.y + radius, r.width, r.height - 2 * radius), colour,
                cv::FILLED);
  if (radius == 0) return;
  // The right and bottom centres subtract 1 because the last pixel is at x + width - 1; otherwise
  // those corners would stick out by a pixel.
  const cv::Point corners[] = {{r.x + radius, r.y + radius},
                               {r.x + r.width - 1 - radius, r.y + radius},
                               {r.x + radius, r.y + r.height - 1 - radius},
                               {r.x + r.width - 1 - radius, r.y + r.height - 1 - radius}};
  for (const cv::Point& c : corners) cv::circle(img, c, radius, colour, cv::FILLED, cv::LINE_AA);
}

void draw_panel(cv::Mat& img, cv::Rect r, cv::Scalar fill, cv::Scalar border, int border_px,
                int radius) {
  // The whole shape is filled in the border colour, then covered by a smaller one, so the border
  // is what remains uncovered.
  fill_rounded(img, r, radius, border);
  cv::Rect inner(r.x + border_px, r.y + border_px, r.width - 2 * border_px,
                 r.height - 2 * border_px);
  // Shrinking the radius by the border width keeps the ring even round the corners: radius 12 with
  // border 4 leaves 8 inside.
  fill_rounded(img, inner, std::max(0, radius - border_px), fill);
}

// Scales each channel in place and keeps the pixel type (-1): keep 0.4 turns 200 into 80.
void dim(cv::Mat& img, double keep) { img.convertTo(img, -1, keep, 0); }

namespace {

void poly(cv::Mat& img, const std::vector<cv::Point>& pts, cv::Scalar colour) {
  std::vector<std::vector<cv::Point>> polys{pts};
  cv::fillPoly(img, polys, colour, cv::LINE_AA);
}

}  // namespace

void draw_icon(cv::Mat& img, Icon icon, cv::Rect b, cv::Scalar colour) {
  const int x = b.x, y = b.y, w = b.width, h = b.height;
  // Stroke width is an eighth of the shorter side, at least 2: a 40 pixel box gives 5, a 10 pixel
  // box gives 2.
  const int t = std::max(2, std::min(w, h) / 8);
  const cv::Scalar dark(25, 25, 30);
  auto P = [&](double fx, double fy) {
    return cv::Point(x + static_cast<int>(fx * w), y + static_cast<int>(fy * h));
  };
  switch (icon) {
    case Icon::none:
      break;
    case Icon::swords:
      // Both dark strokes go down before the coloured ones, or the second outline would cut
      // through the first blade at the crossing.
      cv::line(img, P(0.15, 0.15), P(0.85, 0.85), dark, t + 3, cv::LINE_AA);
      cv::line(img, P(0.85, 0.15), P(0.15, 0.85), dark, t + 3, cv::LINE_AA);
      cv::line(img, P(0.15, 0.15), P(0.85, 0.85), colour, t, cv::LINE_AA);
      cv::line(img, P(0.85, 0.15), P(0.15, 0.85), colour, t, cv::LINE_AA);
      cv::line(img, P(0.55, 0.75), P(0.75, 0.55), dark, t, cv::LINE_AA);
      cv::line(img, P(0.25, 0.55), P(0.45, 0.75), dark, t, cv::LINE_AA);
      break;
    case Icon::magnifier:
      // Multiplying before dividing matters in integers: 40 * 3 / 10 is 12, while 3 / 10 alone
      // would be 0.
      cv::circle(img, P(0.4, 0.4), std::min(w, h) * 3 / 10, dark, t + 3, cv::LINE_AA);
      cv::circle(img, P(0.4, 0.4), std::min(w, h) * 3 / 10, colour, t, cv::LINE_AA);
      cv::line(img, P(0.62, 0.62), P(0.9, 0.9), dark, t + 5, cv::LINE_AA);
      cv::line(img, P(0.62, 0.62), P(0.9, 0.9), colour, t + 2, cv::LINE_AA);
      break;
    case Icon::arrow:
      poly(img,
           {P(0.1, 0.35), P(0.55, 0.35), P(0.55, 0.1), P(0.95, 0.5), P(0.55, 0.9), P(0.55, 0.65),
            P(0.1, 0.65)},
           dark);
      poly(img,
           {P(0.17, 0.42), P(0.62, 0.42), P(0.62, 0.25), P(0.86, 0.5), P(0.62, 0.75), P(0.62, 0.58),
            P(0.17, 0.58)},
           colour);
      break;
    case Icon::flag:
      cv::line(img, P(0.2, 0.05), P(0.2, 0.95), dark, t + 1, cv::LINE_AA);
      poly(img, {P(0.24, 0.08), P(0.9, 0.18), P(0.7, 0.32), P(0.9, 0.48), P(0.24, 0.5)}, colour);
      cv::polylines(img,
                    std::vector<std::vector<cv::Point>>{
                        {P(0.24, 0.08), P(0.9, 0.18), P(0.7, 0.32), P(0.9, 0.48), P(0.24, 0.5)}},
                    true, dark, 2, cv::LINE_AA);
      break;
    case Icon::house:
      poly(img, {P(0.5, 0.05), P(0.95, 0.45), P(0.05, 0.45)}, dark);
      poly(img, {P(0.5, 0.14), P(0.83, 0.42), P(0.17, 0.42)}, colour);
      cv::rectangle(img, cv::Rect(P(0.2, 0.45), P(0.8, 0.92)), dark, cv::FILLED);
      cv::rectangle(img, cv::Rect(P(0.26, 0.47), P(0.74, 0.88)), colour, cv::FILLED);
      cv::rectangle(img, cv::Rect(P(0.42, 0.6), P(0.58, 0.88)), dark, cv::FILLED);
      break;
    case Icon::hammer:
      cv::line(img, P(0.3, 0.35), P(0.85, 0.9), dark, t + 4, cv::LINE_AA);
      cv::line(img, P(0.3, 0.35), P(0.85, 0.9), cv::Scalar(60, 110, 160), t + 1, cv::LINE_AA);
      poly(img, {P(0.05, 0.3), P(0.35, 0.0), P(0.6, 0.25), P(0.3, 0.55)}, dark);
      poly(img, {P(0.12, 0.3), P(0.35, 0.08), P(0.52, 0.25), P(0.3, 0.47)}, colour);
      break;
    case Icon::plus:
      cv::rectangle(img, cv::Rect(P(0.1, 0.38), P(0.9, 0.62)), dark, cv::FILLED);
      cv::rectangle(img, cv::Rect(P(0.38, 0.1), P(0.62, 0.9)), dark, cv::FILLED);
      cv::rectangle(img, cv::Rect(P(0.15, 0.43), P(0.85, 0.57)), colour, cv::FILLED);
      cv::rectangle(img, cv::Rect(P(0.43, 0.15), P(0.57, 0.85)), colour, cv::FILLED);
      break;
    case Icon::minus:
      cv::rectangle(img, cv::Rect(P(0.1, 0.38), P(0.9, 0.62)), dark, cv::FILLED);
      cv::rectangle(img, cv::Rect(P(0.15, 0.43), P(0.85, 0.57)), colour, cv::FILLED);
      break;
    case Icon::coin:
      cv::circle(img, P(0.5, 0.5), std::min(w, h) / 2, dark, cv::FILLED, cv::LINE_AA);
      cv::circle(img, P(0.5, 0.5), std::min(w, h) * 2 / 5, colour, cv::FILLED, cv::LINE_AA);
      cv::circle(img, P(0.5, 0.5), std::min(w, h) / 4, colour * 0.8, 2, cv::LINE_AA);
      break;
    case Icon::drop:
      poly(img, {P(0.5, 0.0), P(0.85, 0.55), P(0.5, 1.0), P(0.15, 0.55)}, dark);
      // The circle makes the round belly and the triangle after it the tip; they overlap, so no
      // seam shows.
      cv::circle(img, P(0.5, 0.62), std::min(w, h) * 3 / 10, colour, cv::FILLED, cv::LINE_AA);
      poly(img, {P(0.5, 0.12), P(0.76, 0.55), P(0.24, 0.55)}, colour);
      break;
    case Icon::check:
      cv::line(img, P(0.1, 0.55), P(0.4, 0.85), dark, t + 4, cv::LINE_AA);
      cv::line(img, P(0.4, 0.85), P(0.9, 0.15), dark, t + 4, cv::LINE_AA);
      cv::line(img, P(0.1, 0.55), P(0.4, 0.85), colour, t + 1, cv::LINE_AA);
      cv::line(img, P(0.4, 0.85), P(0.9, 0.15), colour, t + 1, cv::LINE_AA);
      break;
    case Icon::cross:
      // Drawn without the dark outline the other icons have.
      cv::line(img, P(0.2, 0.2), P(0.8, 0.8), colour, t + 1, cv::LINE_AA);
      cv::line(img, P(0.8, 0.2), P(0.2, 0.8), colour, t + 1, cv::LINE_AA);
      break;
    case Icon::shield:
      poly(img, {P(0.1, 0.1), P(0.9, 0.1), P(0.9, 0.5), P(0.5, 0.95), P(0.1, 0.5)}, dark);
      poly(img, {P(0.18, 0.17), P(0.82, 0.17), P(0.82, 0.48), P(0.5, 0.85), P(0.18, 0.48)}, colour);
      break;
  }
}

}  // namespace devsim::game
