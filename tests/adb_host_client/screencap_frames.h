#pragma once
// Builds device capture streams from a known RGB picture, for the parser and the fake server.
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin::testing {

// A small picture with distinct, non-grey pixels, 8-bit RGB.
cv::Mat sample_rgb(int width, int height);

// `rgb` in the device's raw form: header (12 or 16 bytes) and pixels in `format` (1..5).
std::vector<std::uint8_t> raw_capture(const cv::Mat& rgb, std::uint32_t format,
                                      bool with_colour_space);

// The header alone, for sizes too large to build.
std::vector<std::uint8_t> raw_header(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t format);

// `rgb` as the PNG that `screencap -p` writes.
std::vector<std::uint8_t> png_capture(const cv::Mat& rgb);

}  // namespace ravelin::testing
