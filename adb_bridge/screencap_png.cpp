/*
 * Checks that a byte stream is a whole PNG, then has OpenCV decode it and returns the picture as
 * RGB. Each stage raises std::runtime_error with its own message, so a wrong format, a cut-off
 * transfer and a failed decode can be told apart in the text.
 */
#include "adb_bridge/screencap_png.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fmt/format.h>

namespace ravelin::screencap {

namespace {

constexpr std::array<std::uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Length 0, type "IEND", and its fixed CRC.
constexpr std::array<std::uint8_t, 12> END_CHUNK = {0,   0,   0,    0,    'I',  'E',
                                                    'N', 'D', 0xae, 0x42, 0x60, 0x82};

}  // namespace

cv::Mat decode_png(std::span<const std::uint8_t> stream) {
  if (stream.size() < SIGNATURE.size() ||
      !std::equal(SIGNATURE.begin(), SIGNATURE.end(), stream.begin())) {
    throw std::runtime_error(fmt::format("capture is not a PNG ({} bytes)", stream.size()));
  }
  // The size test runs first so that stepping 12 bytes back from the end stays inside the stream
  // and clear of the signature; anything under 20 bytes fails here.
  if (stream.size() < SIGNATURE.size() + END_CHUNK.size() ||
      !std::equal(END_CHUNK.begin(), END_CHUNK.end(), stream.end() - END_CHUNK.size())) {
    throw std::runtime_error(
        fmt::format("PNG capture cut short: no end chunk after {} bytes", stream.size()));
  }
  // The column count of cv::Mat is an int, so a larger size would not survive the cast below.
  if (stream.size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::runtime_error("PNG capture too large");
  }
  // imdecode takes a non-const Mat header but only reads it.
  cv::Mat encoded(1, static_cast<int>(stream.size()), CV_8UC1,
                  const_cast<std::uint8_t*>(stream.data()));
  cv::Mat bgr;
  try {
    bgr = cv::imdecode(encoded, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    throw std::runtime_error(std::string("PNG capture does not decode: ") + e.what());
  }
  // imdecode can also report failure by returning an empty picture without throwing.
  if (bgr.empty()) throw std::runtime_error("PNG capture does not decode");
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

}  // namespace ravelin::screencap
