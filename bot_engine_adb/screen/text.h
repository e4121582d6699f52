#pragma once
// Text helpers that must not depend on the process locale: the GUI sets it to the user's, and
// under tr_TR the C library's upper-casing of 'i' is not 'I'.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ravelin {

// Unicode default (root locale) upper-casing of UTF-8 text: "ı" and "i" both become "I".
std::string to_upper_unicode(std::string_view utf8);

// 1234567 -> "1,234,567"; negative numbers keep their sign in front.
std::string with_thousands(std::int64_t value);

// The ASCII digits of `text` read as one decimal number; everything else is dropped. No digits
// gives 0, and so does a run too long for 64 bits: such a run is OCR noise, and 0 already means
// "nothing readable" to every caller.
std::int64_t digits_value(std::string_view text);

// Paths from and to UTF-8 text, so that non-ASCII names survive on Windows too.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace ravelin
