/*
 * Breaks names into lines greedily, in one pass, using a width estimated from the count of code
 * points, so no font has to be measured.
 */
#include "gui_adb/panel/chip_layout.h"

namespace ravelin::gui {

int estimated_chip_width(std::string_view name) {
  int characters = 0;
  for (char byte : name) {
    // Count every byte that does not continue a UTF-8 sequence.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  }
  return 7 * characters + 26;
}

std::vector<std::vector<std::string>> chip_lines(const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> lines;
  if (names.empty()) return lines;
  lines.emplace_back();
  int line_width = 0;
  for (const std::string& name : names) {
    const int width = estimated_chip_width(name);
    // Ten-character names count 96 each: six make 576 and fit, a seventh would make 672 and opens
    // a new line. A name wider than the limit still gets a line, because the width is 0 there.
    if (line_width + width > CHIP_LINE_WIDTH && line_width > 0) {
      lines.emplace_back();
      line_width = 0;
    }
    lines.back().push_back(name);
    line_width += width;
  }
  return lines;
}

}  // namespace ravelin::gui
