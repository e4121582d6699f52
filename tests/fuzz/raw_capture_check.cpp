// The raw screen capture: its header, its length rules and its pixels, against a plain
// decoder written pixel by pixel.
#include <array>
#include <vector>

#include "adb_bridge/screencap_raw.h"
#include "tests/fuzz/promise.h"

namespace ravelin::fuzz {
namespace {

namespace sc = screencap;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::size_t bytes_per_pixel(std::uint32_t format) {
  switch (format) {
    case 1:
    case 2:
    case 5:
      return 4;
    case 3:
      return 3;
    case 4:
      return 2;
    default:
      return 0;
  }
}

// A channel of `bits` bits widened to 8 by repeating its bit pattern from the top, so that
// 0 stays 0 and full intensity becomes 255.
std::uint8_t widened(unsigned value, unsigned bits) {
  unsigned out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned bit = (value >> (bits - 1 - i % bits)) & 1u;
    out = out << 1 | bit;
  }
  return static_cast<std::uint8_t>(out);
}

std::array<std::uint8_t, 3> reference_rgb(std::uint32_t format, const std::uint8_t* p) {
  switch (format) {
    case 1:  // R G B A
    case 2:  // R G B X
    case 3:  // R G B
      return {p[0], p[1], p[2]};
    case 5:  // B G R A
      return {p[2], p[1], p[0]};
    case 4: {  // little-endian 16 bits: R in the top 5, G in the middle 6, B in the low 5
      const unsigned v = unsigned{p[0]} | unsigned{p[1]} << 8;
      return {widened(v >> 11, 5), widened((v >> 5) & 0x3f, 6), widened(v & 0x1f, 5)};
    }
    default:
      return {0, 0, 0};
  }
}

enum class Expect { picture, truncated, malformed };

void check_stream(std::span<const std::uint8_t> stream) {
  Expect expect = Expect::malformed;
  std::size_t header_size = 0;
  std::uint32_t width = 0, height = 0, format = 0;
  std::size_t pixel_bytes = 0;
  if (stream.size() >= 12) {
    width = le32(stream.data());
    height = le32(stream.data() + 4);
    format = le32(stream.data() + 8);
    const std::size_t bpp = bytes_per_pixel(format);
    const bool sane =
        bpp != 0 && width >= 1 && height >= 1 && width <= sc::MAX_SIDE && height <= sc::MAX_SIDE;
    if (sane) {
      pixel_bytes = std::size_t{width} * height * bpp;
      if (stream.size() == 12 + pixel_bytes) {
        expect = Expect::picture;
        header_size = 12;
      } else if (stream.size() == 16 + pixel_bytes) {
        expect = Expect::picture;
        header_size = 16;
      } else if (stream.size() < 16 + pixel_bytes) {
        expect = Expect::truncated;
      }
    }
    // What the reader allocates from the header alone, before any pixel has arrived.
    try {
      const sc::RawHeader header = sc::parse_raw_header(stream.first(12));
      require(sane, "a header with an unknown format or an implausible size was accepted");
      require(header.pixel_bytes == pixel_bytes, "header: pixel bytes are not w*h*bpp");
      require(header.pixel_bytes <= std::size_t{sc::MAX_SIDE} * sc::MAX_SIDE * 4,
              "header: an allocation beyond the cap");
    } catch (const sc::MalformedCapture&) {
      require(!sane, "a sound header was refused");
    }
  }

  try {
    const cv::Mat rgb = sc::decode_raw(stream);
    require(expect == Expect::picture, "a stream of the wrong length decoded as a picture");
    require(rgb.type() == CV_8UC3, "decoded picture is not 8-bit RGB");
    require(rgb.cols == static_cast<int>(width) && rgb.rows == static_cast<int>(height),
            "decoded picture has another size than the header");
    const std::size_t bpp = bytes_per_pixel(format);
    const std::uint8_t* pixels = stream.data() + header_size;
    for (int y = 0; y < rgb.rows; ++y) {
      for (int x = 0; x < rgb.cols; ++x) {
        const auto want = reference_rgb(
            format,
            pixels + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * bpp);
        const auto* got = rgb.ptr<std::uint8_t>(y) + 3 * x;
        if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2])
          broken("decoded pixel differs from the reference at x=" + std::to_string(x) +
                 " y=" + std::to_string(y) + " format " + std::to_string(format));
      }
    }
  } catch (const sc::TruncatedCapture&) {
    require(expect == Expect::truncated, "a stream that is not cut short reported as truncated");
  } catch (const sc::MalformedCapture&) {
    require(expect == Expect::malformed, "a raw capture refused as malformed");
  }
}

// The input's first bytes as a small sound header, the rest as pixels cut or padded to fit,
// so that the pixel comparison runs on most inputs and not only on exact lengths.
std::vector<std::uint8_t> fitted(std::span<const std::uint8_t> input) {
  std::array<std::uint8_t, 4> head{};
  for (std::size_t i = 0; i < head.size() && i < input.size(); ++i) head[i] = input[i];
  const std::uint32_t width = 1u + head[0] % 17u;
  const std::uint32_t height = 1u + head[1] % 13u;
  const std::uint32_t format = 1u + head[2] % 5u;
  const bool long_header = (head[3] & 1u) != 0;
  std::vector<std::uint8_t> stream;
  for (std::uint32_t word : {width, height, format, 1u}) {
    for (int b = 0; b < 4; ++b) stream.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
  }
  if (!long_header) stream.resize(12);
  const std::size_t pixel_bytes = std::size_t{width} * height * bytes_per_pixel(format);
  for (std::size_t i = 0; i < pixel_bytes; ++i) {
    const std::size_t from = head.size() + i;
    stream.push_back(from < input.size() ? input[from] : static_cast<std::uint8_t>(i * 37));
  }
  return stream;
}

}  // namespace

void check_raw_capture(Input input) {
  check_stream(input);
  const std::vector<std::uint8_t> stream = fitted(input);
  check_stream(stream);
  // One byte too few, and one beyond the long form.
  check_stream(std::span<const std::uint8_t>(stream).first(stream.size() - 1));
  std::vector<std::uint8_t> longer = stream;
  longer.resize(stream.size() + (stream.size() % 4 == 0 ? 5 : 1), 0);
  check_stream(longer);
}

}  // namespace ravelin::fuzz
