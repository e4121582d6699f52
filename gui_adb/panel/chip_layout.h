#pragma once
// How the ticked names of a summary box break into lines: by an estimate of each chip's
// width, not by its rendered width.
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::gui {

inline constexpr int CHIP_LINE_WIDTH = 590;

// 7 per character (Unicode code point) plus 26 for the chip's margins and gap.
int estimated_chip_width(std::string_view name);

// The names in order, in lines: a chip begins a new line when it would take the line past
// CHIP_LINE_WIDTH and the line already holds a chip. No line is empty.
std::vector<std::vector<std::string>> chip_lines(const std::vector<std::string>& names);

}  // namespace ravelin::gui
