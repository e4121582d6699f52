#pragma once
// The fuzz checks' own reading of blanks and lines, written apart from the code under test so
// that the two agree only where both are right.
#include <string_view>
#include <vector>

namespace ravelin::fuzz {

// The ASCII white space: blank, tab, line feed, carriage return, vertical tab, form feed.
inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Split at each "\n", a "\r" at a line's end dropped; a final "\n" adds no empty line.
inline std::vector<std::string_view> reference_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace ravelin::fuzz
