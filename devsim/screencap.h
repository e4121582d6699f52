#pragma once
// What `screencap` writes: the raw form (16-byte header, then RGBA rows) or a PNG.
#include <cstddef>
#include <string>

#include <opencv2/core.hpp>

namespace devsim {

inline constexpr std::size_t RAW_CAPTURE_HEADER_SIZE = 16;
inline constexpr int PIXEL_FORMAT_RGBA8888 = 1;
inline constexpr int COLOUR_SPACE_SRGB = 1;

// The app's frame as 8-bit BGR; throws std::runtime_error for an empty or unusable picture.
cv::Mat as_bgr(const cv::Mat& frame);
std::string encode_raw_capture(const cv::Mat& bgr);
std::string encode_png_capture(const cv::Mat& bgr);
// A capture cut short: the header and half of what follows it.
std::string cut_short(const std::string& capture, std::size_t header_size);

}  // namespace devsim
