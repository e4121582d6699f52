#pragma once
// The PNG output of `screencap -p`.
#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

namespace ravelin::screencap {

// A complete PNG (signature first, IEND chunk last) decoded to 8-bit RGB. A stream that is cut
// short or does not decode throws std::runtime_error.
cv::Mat decode_png(std::span<const std::uint8_t> stream);

}  // namespace ravelin::screencap
