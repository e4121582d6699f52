/*
 * Stateless conversions: upper-casing goes through ICU, numbers are grouped and parsed by hand,
 * and paths pass through char8_t strings.
 */
#include "bot_engine_adb/screen/text.h"

#include <charconv>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace ravelin {

std::string to_upper_unicode(std::string_view utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  text.toUpper(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string with_thousands(std::int64_t value) {
  const std::string digits = fmt::format("{}", value);
  // The sign is skipped in the formatted text rather than by negating the value, which would
  // overflow for the smallest 64-bit number.
  const std::size_t sign = (value < 0) ? 1 : 0;
  std::string out(digits, 0, sign);
  const std::size_t count = digits.size() - sign;
  for (std::size_t i = 0; i < count; ++i) {
    // A comma goes where a multiple of three digits remains: with 1234567 before i = 1 (6 left)
    // and i = 4 (3 left).
    if (i > 0 && (count - i) % 3 == 0) out += ',';
    out += digits[sign + i];
  }
  return out;
}

std::int64_t digits_value(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.empty()) return 0;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
  // The char8_t string marks the bytes as UTF-8; plain chars would be read in the native narrow
  // encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace ravelin
