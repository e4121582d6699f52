#pragma once
// The game's buttons: one look per button, drawn the same way on every screen that shows it,
// so a picture cut from one screen is the button wherever it appears.
#include <string>

#include <opencv2/core.hpp>

#include "devsim/game/drawing.h"
#include "devsim/game/layout.h"
#include "devsim/game/text_painter.h"

namespace devsim::game {

enum class IconPlace { left, right, top, alone };

struct ButtonLook {
  cv::Scalar top, bottom;  // face gradient, BGR
  std::string label;
  Icon icon = Icon::none;
  IconPlace icon_place = IconPlace::left;
  cv::Scalar icon_colour{255, 255, 255};
  cv::Scalar label_fill{255, 255, 255};
  int label_outline = 3;     // design pixels; 0 for plain text
  double label_height = 30;  // design pixels
};

// Looks by button name: the names of the exported templates, plus "gold_pay",
// "single_upgrade", "cancel" and "close" which have none.
const ButtonLook& button_look(const std::string& name);

void draw_button(cv::Mat& img, cv::Rect r, const ButtonLook& look, TextPainter& text,
                 const Layout& layout);
void draw_button(cv::Mat& img, cv::Rect r, const std::string& name, TextPainter& text,
                 const Layout& layout);

}  // namespace devsim::game
