/*
 * Converts an app's frame to BGR and encodes it as a raw capture or a PNG, both with four
 * channels. A capture of either kind can then be truncated on purpose to imitate a broken
 * transfer.
 */
#include "devsim/screencap.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace devsim {
namespace {

// Writes the lowest byte first whatever the host's byte order: 1600 becomes 40 06 00 00 in hex.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

cv::Mat as_bgr(const cv::Mat& frame) {
  if (frame.empty() || frame.depth() != CV_8U) {
    throw std::runtime_error("the app drew no 8-bit picture");
  }
  cv::Mat bgr;
  switch (frame.channels()) {
    case 3:
      // This result shares its pixels with the frame, while the other cases return a new picture;
      // drawing on it would change the frame too.
      return frame;
    case 4:
      cv::cvtColor(frame, bgr, cv::COLOR_BGRA2BGR);
      return bgr;
    case 1:
      cv::cvtColor(frame, bgr, cv::COLOR_GRAY2BGR);
      return bgr;
    default:
      throw std::runtime_error("the app drew a picture with an unusable channel count");
  }
}

std::string encode_raw_capture(const cv::Mat& bgr) {
  cv::Mat rgba;
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
  const std::size_t row_bytes = static_cast<std::size_t>(rgba.cols) * 4;
  std::string out;
  out.reserve(RAW_CAPTURE_HEADER_SIZE + row_bytes * static_cast<std::size_t>(rgba.rows));
  put_u32(out, static_cast<std::uint32_t>(rgba.cols));
  put_u32(out, static_cast<std::uint32_t>(rgba.rows));
  put_u32(out, PIXEL_FORMAT_RGBA8888);
  put_u32(out, COLOUR_SPACE_SRGB);
  // Copied row by row because a cv::Mat may have padding between rows, which must not reach the
  // output.
  for (int y = 0; y < rgba.rows; ++y) out.append(rgba.ptr<char>(y), row_bytes);
  return out;
}

std::string encode_png_capture(const cv::Mat& bgr) {
  // Android writes RGBA PNGs; so do we, so clients cannot get used to three channels.
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  std::vector<uchar> png;
  if (!cv::imencode(".png", bgra, png)) throw std::runtime_error("PNG encoding failed");
  return std::string(png.begin(), png.end());
}

// Keeps the header whole and half of what follows: 110 bytes with a header of 10 become 60. The
// header thus still announces the full size. A capture no longer than its header is simply halved.
std::string cut_short(const std::string& capture, std::size_t header_size) {
  if (capture.size() <= header_size) return capture.substr(0, capture.size() / 2);
  return capture.substr(0, header_size + (capture.size() - header_size) / 2);
}

}  // namespace devsim
