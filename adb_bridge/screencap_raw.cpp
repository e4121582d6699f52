/*
 * Turns a raw screen capture into an 8-bit picture of three channels. parse_raw_header validates
 * the leading fields and works out the pixel byte count, decode_raw compares that count with the
 * stream's length to find where the pixels start, and pixels_to_rgb converts them. The last step
 * checks nothing itself, so a direct caller must bring a header from parse_raw_header and a buffer
 * holding all of its pixel_bytes.
 */
#include "adb_bridge/screencap_raw.h"

#include <opencv2/imgproc.hpp>

#include <fmt/format.h>

namespace ravelin::screencap {

namespace {

// Assembled byte by byte, so neither the pointer's alignment nor the host's byte order matters: 40
// 06 00 00 reads as 1600.
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::size_t bytes_per_pixel(std::uint32_t format) {
  switch (static_cast<PixelFormat>(format)) {
    case PixelFormat::rgba_8888:
    case PixelFormat::rgbx_8888:
    case PixelFormat::bgra_8888:
      return 4;
    case PixelFormat::rgb_888:
      return 3;
    case PixelFormat::rgb_565:
      return 2;
  }
  // Zero stands for an unknown format, and parse_raw_header turns it into MalformedCapture.
  return 0;
}

// 5 or 6 bits widened to 8 by repeating the top bits, so full intensity stays 255.
std::uint8_t widen5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
// For example 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
std::uint8_t widen6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

cv::Mat rgb565_to_rgb(int width, int height, const std::uint8_t* pixels, ChannelOrder order) {
  // Red and blue trade places 0 and 2 for BGR, while green stays at 1 in both orders.
  const int red = order == ChannelOrder::rgb ? 0 : 2;
  const int blue = 2 - red;
  cv::Mat out(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * width * 2;
    auto* row = out.ptr<std::uint8_t>(y);
    for (int x = 0; x < width; ++x) {
      // The low byte comes first; red is the top 5 bits, green the middle 6, blue the low 5. Bytes
      // 00 f8 make 0xf800, which is full red.
      unsigned v = static_cast<unsigned>(in[2 * x]) | static_cast<unsigned>(in[2 * x + 1]) << 8;
      row[3 * x + red] = widen5(v >> 11);
      row[3 * x + 1] = widen6((v >> 5) & 0x3f);
      row[3 * x + blue] = widen5(v & 0x1f);
    }
  }
  return out;
}

}  // namespace

RawHeader parse_raw_header(std::span<const std::uint8_t> first12) {
  if (first12.size() < SHORT_HEADER) {
    throw MalformedCapture(
        fmt::format("raw capture too short for a header: {} bytes", first12.size()));
  }
  RawHeader h;
  h.width = le32(first12.data());
  h.height = le32(first12.data() + 4);
  std::uint32_t format = le32(first12.data() + 8);
  h.bytes_per_pixel = bytes_per_pixel(format);
  if (h.bytes_per_pixel == 0) {
    throw MalformedCapture(fmt::format("raw capture has unknown pixel format {}", format));
  }
  if (h.width == 0 || h.height == 0 || h.width > MAX_SIDE || h.height > MAX_SIDE) {
    throw MalformedCapture(
        fmt::format("raw capture has implausible size {}x{}", h.width, h.height));
  }
  // Converted only after the checks above, so a returned header holds one of the listed formats.
  h.format = static_cast<PixelFormat>(format);
  // Both sides are at most 2^13, so the product cannot overflow.
  h.pixel_bytes = std::size_t{h.width} * h.height * h.bytes_per_pixel;
  return h;
}

cv::Mat decode_raw(std::span<const std::uint8_t> stream, ChannelOrder order) {
  RawHeader h = parse_raw_header(stream);
  const std::size_t n = stream.size();
  std::size_t header_size = 0;
  // For 100x50 at 4 bytes per pixel there are 20000 pixel bytes: 20012 means the short header and
  // 20016 the long one. Other lengths below 20016 count as truncated, and 20017 or more as
  // malformed.
  if (n == SHORT_HEADER + h.pixel_bytes) {
    header_size = SHORT_HEADER;
  } else if (n == LONG_HEADER + h.pixel_bytes) {
    header_size = LONG_HEADER;
  } else if (n < LONG_HEADER + h.pixel_bytes) {
    // A cut-short stream cannot tell its header form; current devices send the long one.
    throw TruncatedCapture(
        fmt::format("capture cut short: got {} of {} bytes", n, LONG_HEADER + h.pixel_bytes));
  } else {
    throw MalformedCapture(
        fmt::format("raw capture has {} bytes, more than the {} its header gives", n,
                    LONG_HEADER + h.pixel_bytes));
  }
  return pixels_to_rgb(h, stream.data() + header_size, order);
}

cv::Mat pixels_to_rgb(const RawHeader& header, const std::uint8_t* pixels, ChannelOrder order) {
  const int w = static_cast<int>(header.width);
  const int h = static_cast<int>(header.height);
  const bool rgb = order == ChannelOrder::rgb;
  // OpenCV only reads through this header; the const_cast does not lead to writes.
  void* data = const_cast<std::uint8_t*>(pixels);
  // The Mats built on data below only borrow the caller's buffer; out gets memory of its own, so
  // the result may outlive the stream.
  cv::Mat out;
  switch (header.format) {
    case PixelFormat::rgba_8888:
    case PixelFormat::rgbx_8888:
      cv::cvtColor(cv::Mat(h, w, CV_8UC4, data), out,
                   rgb ? cv::COLOR_RGBA2RGB : cv::COLOR_RGBA2BGR);
      break;
    case PixelFormat::bgra_8888:
      cv::cvtColor(cv::Mat(h, w, CV_8UC4, data), out,
                   rgb ? cv::COLOR_BGRA2RGB : cv::COLOR_BGRA2BGR);
      break;
    case PixelFormat::rgb_888:
      if (rgb) {
        // No conversion is needed here, but without clone() the returned picture would still point
        // into the caller's buffer.
        out = cv::Mat(h, w, CV_8UC3, data).clone();
      } else {
        cv::cvtColor(cv::Mat(h, w, CV_8UC3, data), out, cv::COLOR_RGB2BGR);
      }
      break;
    case PixelFormat::rgb_565:
      out = rgb565_to_rgb(w, h, pixels, order);
      break;
  }
  return out;
}

}  // namespace ravelin::screencap
