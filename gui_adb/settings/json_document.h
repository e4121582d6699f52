#pragma once
// The settings file's JSON: read with every number kept exactly, written byte for byte the way
// Python's json.dump(obj, f, indent=4, ensure_ascii=True) writes it.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ravelin::settings {

using Json = nlohmann::ordered_json;

// An integer too long for 64 bits (Python keeps those exact) travels as its decimal text in a
// binary value of this subtype; nothing else in the file can produce a binary value.
inline constexpr std::uint64_t RAW_NUMBER_SUBTYPE = 0x52;

Json raw_number(std::string_view text);
// The text of a value made by raw_number, or none for any other value.
std::optional<std::string> raw_number_text(const Json& value);

// Arrays and objects nested deeper than this are refused while reading.
inline constexpr std::size_t MAX_NESTING_DEPTH = 512;

class JsonSyntaxError : public std::runtime_error {
 public:
  JsonSyntaxError(std::size_t line, std::size_t column, const std::string& message)
      : std::runtime_error(message), line_(line), column_(column) {}
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::size_t line_;
  std::size_t column_;
};

// Parses UTF-8 JSON text (a leading byte order mark is skipped). Duplicate keys keep the place
// of their first occurrence and the value of their last. Throws JsonSyntaxError (line and
// column 0 when the fault has no one place, as with too deep a nesting).
Json parse_json_text(std::string_view text);

// Indent of 4, ASCII only (lowercase \u escapes, surrogate pairs beyond the BMP), floats by
// Python's repr, `line_end` between lines and none after the last. Throws
// std::invalid_argument for a string that is not valid UTF-8 or a float that is not finite.
std::string write_python_json(const Json& value, std::string_view line_end = "\n");

}  // namespace ravelin::settings
