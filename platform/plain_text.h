#pragma once
// Trimming and line splitting for text from devices, files and fields: one set of white space,
// and lines that end in "\n" or "\r\n" alike.
#include <string_view>
#include <vector>

namespace ravelin {

// Blank, tab, line feed, carriage return, vertical tab and form feed.
inline constexpr std::string_view WHITESPACE = " \t\n\r\v\f";

bool is_whitespace(char c);

// `text` without white space at either end.
std::string_view trim(std::string_view text);

// The lines of `text`, split at each "\n", each without a "\r" at its end. A final "\n" adds no
// empty line; an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace ravelin
