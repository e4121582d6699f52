/*
 * Paints a unit's card: frame, gradient face, emblem, caption and the count beneath. draw_card()
 * works from back to front, each layer covering part of the one before, so the order of its steps
 * matters. Emblems are built from points given as fractions of their box, and a used-up card is
 * turned grey once its face is complete.
 */
#include "devsim/game/card_art.h"

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "devsim/game/drawing.h"

namespace devsim::game {

namespace {

void draw_emblem(cv::Mat& img, Emblem emblem, cv::Rect b, cv::Scalar c) {
  const cv::Scalar dark(30, 25, 25);
  // Maps fractions of the box to pixels: in a box at (10, 20) of 90 by 60, P(0.5, 0.2) is (55,
  // 32).
  auto P = [&](double fx, double fy) {
    return cv::Point(b.x + static_cast<int>(fx * b.width), b.y + static_cast<int>(fy * b.height));
  };
  const int t = std::max(3, b.width / 9);
  // The shape is first painted dark with a thick outline, then in colour with a thinner dark one.
  // The wider first pass leaves a dark border that sets the emblem off from the gradient.
  auto fill = [&](std::vector<cv::Point> pts) {
    std::vector<std::vector<cv::Point>> polys{pts};
    cv::fillPoly(img, polys, dark, cv::LINE_AA);
    cv::polylines(img, polys, true, dark, 3, cv::LINE_AA);
    cv::fillPoly(img, polys, c, cv::LINE_AA);
    cv::polylines(img, polys, true, dark, 2, cv::LINE_AA);
  };
  switch (emblem) {
    case Emblem::sword:
      fill({P(0.45, 0.05), P(0.55, 0.05), P(0.57, 0.65), P(0.43, 0.65)});
      fill({P(0.22, 0.65), P(0.78, 0.65), P(0.78, 0.75), P(0.22, 0.75)});
      fill({P(0.44, 0.75), P(0.56, 0.75), P(0.56, 0.95), P(0.44, 0.95)});
      break;
    case Emblem::bow:
      // The arc is drawn twice, the dark one 3 pixels thicker, so that a dark edge shows on both
      // sides of the coloured one.
      cv::ellipse(img, P(0.35, 0.5), cv::Size(b.width * 2 / 5, b.height * 9 / 20), 0, -80, 80, dark,
                  t + 3, cv::LINE_AA);
      cv::ellipse(img, P(0.35, 0.5), cv::Size(b.width * 2 / 5, b.height * 9 / 20), 0, -80, 80, c, t,
                  cv::LINE_AA);
      cv::line(img, P(0.42, 0.06), P(0.42, 0.94), dark, 2, cv::LINE_AA);
      cv::line(img, P(0.1, 0.5), P(0.95, 0.5), c, 3, cv::LINE_AA);
      break;
    case Emblem::fist:
      fill({P(0.2, 0.3), P(0.8, 0.3), P(0.85, 0.75), P(0.6, 0.95), P(0.3, 0.95), P(0.15, 0.7)});
      for (int i = 0; i < 3; ++i) {
        double x = 0.35 + 0.15 * i;
        cv::line(img, P(x, 0.3), P(x, 0.55), dark, 2, cv::LINE_AA);
      }
      break;
    case Emblem::ear:
      fill({P(0.5, 0.2), P(0.95, 0.05), P(0.7, 0.55), P(0.5, 0.95), P(0.3, 0.55), P(0.05, 0.05)});
      cv::circle(img, P(0.38, 0.45), b.width / 12, dark, cv::FILLED, cv::LINE_AA);
      cv::circle(img, P(0.62, 0.45), b.width / 12, dark, cv::FILLED, cv::LINE_AA);
      break;
    case Emblem::cross:
      fill({P(0.38, 0.05), P(0.62, 0.05), P(0.62, 0.38), P(0.95, 0.38), P(0.95, 0.62),
            P(0.62, 0.62), P(0.62, 0.95), P(0.38, 0.95), P(0.38, 0.62), P(0.05, 0.62),
            P(0.05, 0.38), P(0.38, 0.38)});
      break;
    case Emblem::crown:
      fill({P(0.05, 0.85), P(0.05, 0.25), P(0.3, 0.55), P(0.5, 0.1), P(0.7, 0.55), P(0.95, 0.25),
            P(0.95, 0.85)});
      break;
    case Emblem::tiara:
      fill({P(0.1, 0.8), P(0.2, 0.45), P(0.35, 0.6), P(0.5, 0.2), P(0.65, 0.6), P(0.8, 0.45),
            P(0.9, 0.8)});
      // Centred on the same point as the middle peak above, so the two must move together.
      cv::circle(img, P(0.5, 0.2), b.width / 10, cv::Scalar(200, 80, 40), cv::FILLED, cv::LINE_AA);
      break;
    case Emblem::staff:
      fill({P(0.45, 0.3), P(0.55, 0.3), P(0.55, 0.95), P(0.45, 0.95)});
      // The coloured disc covers all but a ring of the dark one: at width 48 the radii are 8 and
      // 6, leaving 2 pixels.
      cv::circle(img, P(0.5, 0.2), b.width / 6, dark, cv::FILLED, cv::LINE_AA);
      cv::circle(img, P(0.5, 0.2), b.width / 8, c, cv::FILLED, cv::LINE_AA);
      break;
    case Emblem::bolt:
      fill({P(0.6, 0.02), P(0.2, 0.55), P(0.48, 0.55), P(0.35, 0.98), P(0.8, 0.4), P(0.52, 0.4)});
      break;
    case Emblem::flame:
      fill({P(0.5, 0.02), P(0.8, 0.4), P(0.85, 0.7), P(0.65, 0.95), P(0.35, 0.95), P(0.15, 0.7),
            P(0.25, 0.35), P(0.4, 0.5)});
      break;
  }
}

void grey_out(cv::Mat& img, cv::Rect r, const Layout& layout) {
  // A view into img. The last conversion writes back through it because the size and type already
  // match, which needs a three-channel, 8-bit image.
  cv::Mat roi = img(r);
  cv::Mat grey;
  cv::cvtColor(roi, grey, cv::COLOR_BGR2GRAY);
  // Squeezes the brightness into a narrow band: 0 becomes 70, 200 becomes 140 and 255 becomes 159.
  grey.convertTo(grey, -1, 0.35, 70);
  cv::cvtColor(grey, roi, cv::COLOR_GRAY2BGR);
  // Hatching, as a card that can give nothing more.
  const int step = std::max(6, layout.px(14));
  // Each line rises from the bottom edge at d to the top edge at d + r.height. Starting at
  // -r.height covers the upper left corner too, and drawing in the view clips the lines to the
  // card.
  for (int d = -r.height; d < r.width; d += step) {
    cv::line(roi, {d, r.height}, {d + r.height, 0}, cv::Scalar(45, 45, 45), std::max(2, step / 3),
             cv::LINE_AA);
  }
}

}  // namespace

void draw_card(cv::Mat& img, cv::Rect card, cv::Rect count_band, const UnitInfo& unit,
               const CardLook& look, TextPainter& text, const Layout& layout) {
  const int rim = std::max(2, layout.px(3));
  if (look.selected || look.ability_ready) {
    // The selection colour wins when the card is selected and its ability is ready as well.
    cv::Scalar frame = look.selected ? cv::Scalar(40, 230, 255) : cv::Scalar(255, 230, 60);
    int grow = std::max(2, layout.px(5));
    // A filled, larger rectangle: the card painted over it leaves only a border of grow pixels.
    cv::rectangle(
        img, cv::Rect(card.x - grow, card.y - grow, card.width + 2 * grow, card.height + 2 * grow),
        frame, cv::FILLED);
  }
  cv::rectangle(img, card, cv::Scalar(25, 20, 20), cv::FILLED);
  cv::Rect face(card.x + rim, card.y + rim, card.width - 2 * rim, card.height - 2 * rim);
  vertical_gradient(img, face, unit.top, unit.bottom);
  int label_h = face.height / 4;
  // The art stays clear of the caption strip: in a face of 80 by 112, label_h is 28, the art
  // covers rows 8 to 78 and the strip starts at row 84.
  cv::Rect art(face.x + face.width / 8, face.y + face.height / 14, face.width * 3 / 4,
               face.height - label_h - face.height / 8);
  draw_emblem(img, unit.emblem, art, unit.emblem_colour);
  cv::Rect strip(face.x, face.y + face.height - label_h, face.width, label_h);
  cv::rectangle(img, strip, cv::Scalar(35, 30, 30), cv::FILLED);
  TextStyle caption;
  caption.height = std::max(10, layout.px(17));
  caption.outline_px = 0;
  // Long names shrink to fit, but not below 8.
  while (caption.height > 8 && text.measure(unit.label, caption).width > strip.width - 4) {
    --caption.height;
  }
  text.draw_centred(img, unit.label, strip, caption);
  // Runs after the caption so that the caption turns grey too.
  if (look.used_up) grey_out(img, card, layout);

  // Heroes have no stack to count, and a used-up card has nothing left to show.
  if (unit.kind == UnitKind::hero || look.used_up) return;
  // The count under the card: a tinted "x" and bold white digits.
  TextStyle x_style;
  x_style.height = layout.px(26);
  x_style.fill = cv::Scalar(230, 180, 120);
  x_style.outline_px = std::max(2, layout.px(3));
  TextStyle digits = x_style;
  digits.height = layout.px(32);
  digits.fill = cv::Scalar(255, 255, 255);
  std::string number = std::to_string(look.count);
  // The "x", the gap and the number are centred as one: widths of 14, 2 and 34 make 50, so in a
  // band of 100 they start at 25. The gap here must equal the one used to place the digits below.
  int width = text.measure("x", x_style).width + layout.px(2) + text.measure(number, digits).width;
  int x = count_band.x + (count_band.width - width) / 2;
  // Both texts share one baseline, so the smaller "x" lines up with the foot of the digits.
  int baseline = count_band.y + count_band.height - layout.px(8);
  text.draw(img, "x", {x, baseline}, x_style);
  text.draw(img, number, {x + text.measure("x", x_style).width + layout.px(2), baseline}, digits);
}

}  // namespace devsim::game
