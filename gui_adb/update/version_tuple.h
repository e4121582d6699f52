#pragma once
// Version texts as comparable values: "1.0.10" stands for (1, 0, 10).
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ravelin::update {

// A sequence of whole numbers of any size. Compared element by element from the left; when one
// is the beginning of the other, the shorter one is smaller: 1.0 < 1.0.0 < 1.0.1 < 1.10 < 2.
class VersionValue {
 public:
  VersionValue(std::initializer_list<std::uint64_t> numbers);
  // Each part is a non-empty run of ASCII digits; leading zeros do not count.
  explicit VersionValue(const std::vector<std::string>& digit_runs);

  std::strong_ordering operator<=>(const VersionValue& other) const;
  bool operator==(const VersionValue& other) const = default;

  // Dotted form without leading zeros, for messages and test output.
  std::string text() const;

 private:
  std::vector<std::string> parts_;  // digits, no leading zeros ("0" for zero)
};

// The version value of a text: blanks at both ends ignored, split at every ".", each piece a
// decimal whole number. Anything else (an empty piece, a sign, letters) gives (0).
VersionValue _version_tuple(std::string_view text);
inline VersionValue _version_tuple(const std::string& text) {
  return _version_tuple(std::string_view(text));
}
inline VersionValue _version_tuple(const char* text) {
  return _version_tuple(std::string_view(text));
}
// A JSON value that is not text at all gives (0) as well.
VersionValue _version_tuple(const nlohmann::json& value);

}  // namespace ravelin::update
