/*
 * Cuts text into string_views that point into the caller's buffer, so no characters are copied and
 * the results must not outlive it.
 */
#include "platform/plain_text.h"

namespace ravelin {

bool is_whitespace(char c) { return c != '\0' && WHITESPACE.find(c) != std::string_view::npos; }

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(WHITESPACE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(WHITESPACE) - first + 1);
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    // "a\r\n\nb" gives "a", "" and "b"; after a final "\n" nothing is left and the loop ends.
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace ravelin
