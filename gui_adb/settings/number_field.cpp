/*
 * Parses whole numbers from typed text and reports bad text as an empty optional. The threshold
 * and interval variants only treat the text first, then share parse_field_integer.
 */
#include "gui_adb/settings/number_field.h"

#include <charconv>

#include "platform/plain_text.h"

namespace ravelin::settings {

std::optional<std::int64_t> parse_field_integer(std::string_view text) {
  const std::string_view number = trim(text);
  std::string_view rest = number;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  // Also refuses a second sign: without this check "+-5" would lose its plus and then be read by
  // from_chars as -5.
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars reads the minus itself, so the most negative value parses too.
  const std::string_view signed_digits = negative ? number : rest;
  std::int64_t value = 0;
  const char* last = signed_digits.data() + signed_digits.size();
  const auto [end, error] = std::from_chars(signed_digits.data(), last, value);
  // A value beyond 64 bits sets the error and gives none.
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_threshold_field(std::string_view text) {
  std::string without_commas;
  for (char c : text) {
    // Comma positions are not checked: "1,2,3" gives 123, and a lone comma gives none.
    if (c != ',') without_commas += c;
  }
  return parse_field_integer(without_commas);
}

std::optional<std::int64_t> parse_interval_field(std::string_view text) {
  if (text.empty()) return DEFAULT_WALL_UPGRADE_INTERVAL;
  return parse_field_integer(text);
}

}  // namespace ravelin::settings
