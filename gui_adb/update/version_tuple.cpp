/*
 * Turns dotted version texts into values that can be ordered and printed. Parsing trims the text,
 * cuts it at the dots and checks each piece before the digits go to VersionValue, which drops
 * leading zeros. The parts stay digit strings, so large numbers cannot overflow, and comparing by
 * length and then by digits relies on those zeros being gone.
 */
#include "gui_adb/update/version_tuple.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/plain_text.h"

namespace ravelin::update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "007" becomes "7"; "000" has no other digit and becomes "0", so a part is never empty.
std::string without_leading_zeros(std::string digits) {
  const auto first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

// Numbers of equal size compare by their digits; a longer one (no leading zeros) is larger.
std::strong_ordering compare_numbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  const int order = a.compare(b);
  return order <=> 0;
}

}  // namespace

VersionValue::VersionValue(std::initializer_list<std::uint64_t> numbers) {
  for (std::uint64_t n : numbers) parts_.push_back(std::to_string(n));
}

VersionValue::VersionValue(const std::vector<std::string>& digit_runs) {
  for (const std::string& run : digit_runs) parts_.push_back(without_leading_zeros(run));
}

std::strong_ordering VersionValue::operator<=>(const VersionValue& other) const {
  const std::size_t common = std::min(parts_.size(), other.parts_.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto order = compare_numbers(parts_[i], other.parts_[i]);
    // The first unequal part decides: 1.10 against 1.9 compares "10" with "9", and two digits beat
    // one.
    if (order != 0) return order;
  }
  return parts_.size() <=> other.parts_.size();
}

std::string VersionValue::text() const {
  std::string out;
  for (const std::string& part : parts_) {
    if (!out.empty()) out += '.';
    out += part;
  }
  return out;
}

VersionValue _version_tuple(std::string_view text) {
  text = trim(text);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view piece =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // One bad piece voids the whole text: "1.2b" gives (0), not (1). An empty text or a final dot
    // also ends here, with an empty piece.
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), is_digit)) return {0};
    pieces.emplace_back(piece);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return VersionValue(pieces);
}

VersionValue _version_tuple(const nlohmann::json& value) {
  if (!value.is_string()) return {0};
  return _version_tuple(std::string_view(value.get_ref<const std::string&>()));
}

}  // namespace ravelin::update
