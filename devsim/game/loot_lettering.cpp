/*
 * Letters a loot amount glyph by glyph, so that spacing and separator colour can differ from one
 * opponent to the next. The amount is first grouped into thousands, then drawn from left to right.
 */
#include "devsim/game/loot_lettering.h"

#include <algorithm>

namespace devsim::game {

std::string group_thousands(long long value, const std::string& separator) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  std::string out;
  // Length of the short first group: "1234567" has a lead of 1, giving 1,234,567. With a lead of
  // 0, the i > 0 test prevents a leading separator.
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
  style.height = std::max(12, box.height * 3 / 4);
  style.outline_px = std::max(2, layout.px(4));
  // Separators in a dimmer grey than the digits, as the game sets them off.
  TextStyle separator = style;
  separator.fill = cv::Scalar(150, 150, 150);
  const std::string figure = group_thousands(value, lettering.comma ? "," : " ");
  int ink = text.measure("0", style).height;
  // Centres the digits vertically by the measured height of a zero.
  int baseline = box.y + (box.height + ink) / 2;
  int x = box.x + lettering.x_offset;
  for (char c : figure) {
    if (c == ' ') {
      // A space is never drawn; it only moves x by a quarter of the letter height plus tracking.
      x += style.height / 4 + lettering.tracking;
      continue;
    }
    const std::string glyph(1, c);
    const TextStyle& s = c == ',' ? separator : style;
    text.draw(img, glyph, {x, baseline}, s);
    x += text.measure(glyph, s).width + lettering.tracking;
  }
}

}  // namespace devsim::game
