#pragma once
// PNG text chunks ("tEXt"): a template remembers the screen size of the frame it was cut from,
// so that a template cut on another display size can be named before the bot finds nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <opencv2/core.hpp>

namespace ravelin {

inline constexpr std::string_view SCREEN_SIZE_KEY = "ravelin:screen";

// The PNG bytes with a tEXt chunk `key` = `value` right after the header chunk, any earlier
// tEXt chunk of the same key dropped. Throws std::invalid_argument when `png` is not a PNG or
// the key or value cannot be stored (keys: 1-79 printable Latin-1 characters; values: no NUL).
std::string with_png_text(std::string_view png, std::string_view key, std::string_view value);

// The value of the first tEXt chunk `key`, or nothing (no such chunk, or not a PNG).
std::optional<std::string> png_text(std::string_view png, std::string_view key);

// "1600x900" and back; nothing when the text is not two positive whole numbers around an "x".
std::string screen_size_text(cv::Size size);
std::optional<cv::Size> parse_screen_size(std::string_view text);

// The screen size that the template file records; nothing when it records none ("unknown") or
// cannot be read.
std::optional<cv::Size> recorded_screen_size(const std::filesystem::path& path);

// The image as PNG bytes that record `screen`; throws std::runtime_error when it cannot be
// encoded.
std::string encode_template_png(const cv::Mat& image, cv::Size screen);

}  // namespace ravelin
