#pragma once
// Whole numbers typed into the panel's fields: decimal, an optional sign, blanks at both ends
// ignored, nothing else.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravelin::settings {

// The value, or none when the text is not such a number or does not fit 64 bits.
std::optional<std::int64_t> parse_field_integer(std::string_view text);

// A loot threshold: every comma removed first, so "1,000,000" gives 1000000.
std::optional<std::int64_t> parse_threshold_field(std::string_view text);

inline constexpr std::int64_t DEFAULT_WALL_UPGRADE_INTERVAL = 10;

// The wall upgrade interval: a field without any character gives 10; blanks alone do not.
std::optional<std::int64_t> parse_interval_field(std::string_view text);

}  // namespace ravelin::settings
