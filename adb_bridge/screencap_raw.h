#pragma once
// The raw output of the device's `screencap`: a little-endian header (width, height, pixel
// format, and on newer devices a colour space) followed by the rows without padding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include <opencv2/core.hpp>

namespace ravelin::screencap {

inline constexpr std::size_t SHORT_HEADER = 12;  // width, height, format
inline constexpr std::size_t LONG_HEADER = 16;   // ... and colour space
// Beyond any display (8K is 7680 wide); at most 256 MiB of pixels.
inline constexpr std::uint32_t MAX_SIDE = 8192;

enum class PixelFormat : std::uint32_t {
  rgba_8888 = 1,
  rgbx_8888 = 2,
  rgb_888 = 3,
  rgb_565 = 4,
  bgra_8888 = 5,
};

// The stream is not a raw capture at all (wrong size, unknown format, trailing bytes): the
// caller may try the PNG form instead.
class MalformedCapture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A raw capture whose header is sound but whose pixels stopped early.
class TruncatedCapture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RawHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelFormat format = PixelFormat::rgba_8888;
  std::size_t bytes_per_pixel = 0;
  std::size_t pixel_bytes = 0;  // width * height * bytes_per_pixel
};

// Reads the first 12 bytes. Throws MalformedCapture for an unknown format, a zero side, or a
// side above MAX_SIDE.
RawHeader parse_raw_header(std::span<const std::uint8_t> first12);

enum class ChannelOrder { rgb, bgr };

// The whole stream (header and pixels) as an 8-bit picture, RGB unless told otherwise. The
// header's form is told by the total length. Throws TruncatedCapture when pixels are missing,
// MalformedCapture when the stream cannot be a raw capture.
cv::Mat decode_raw(std::span<const std::uint8_t> stream, ChannelOrder order = ChannelOrder::rgb);

// Pixels in `format` (exactly width * height * bytes_per_pixel bytes) to 8-bit RGB or BGR, in
// one pass.
cv::Mat pixels_to_rgb(const RawHeader& header, const std::uint8_t* pixels,
                      ChannelOrder order = ChannelOrder::rgb);

}  // namespace ravelin::screencap
