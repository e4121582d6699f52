#include "devsim/game/loot_lettering.h"

#include <algorithm>

namespace devsim::game {

std::string group_thousands(long long value, const std::string& separator) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  std::string out;
  int lead = static_cast<int>(digits.size() % 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

void draw_loot_figure(cv::Mat& img, cv::Rect box, long long value, const LootLettering& lettering,
                      TextPainter& text, const Layout& layout) {
  TextStyle style;
  style.height = std::max(12, box.height * 7 / 8);
  style.outline_px = std::max(2, layout.px(4));
  const std::string figure = group_thousands(value, lettering.comma ? "," : "\u2009");
  int ink = text.measure("0", style).height;
  int baseline = box.y + (box.height + ink) / 2;
  text.draw_tracked(img, figure, {box.x + lettering.x_offset, baseline}, style, lettering.tracking);
}

}  // namespace devsim::game
