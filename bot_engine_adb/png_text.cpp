/*
 * Splits PNG bytes into chunks and uses that to store or look up one text value by key. Writing
 * rebuilds the file from the signature and the copied chunks, with a fresh text chunk put in after
 * the header; reading walks the same chunk list up to the image data. On top of this pair, a
 * screen size travels as text inside a template image: encoding an image adds it, and opening a
 * template file parses it back.
 */
#include "bot_engine_adb/png_text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <zlib.h>
#include <opencv2/imgcodecs.hpp>

namespace ravelin {
namespace {

constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
constexpr std::size_t CHUNK_OVERHEAD = 12;  // length, type, CRC

// zlib returns its starting value when given a null buffer; the second call continues from there
// over the bytes.
std::uint32_t chunk_crc(std::string_view bytes) {
  const uLong crc =
      crc32_z(crc32_z(0L, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  return static_cast<std::uint32_t>(crc);
}

// PNG integers are big-endian: bytes 00 00 01 02 give 258. The caller must make sure four bytes
// exist at the offset.
std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFFU));
}

// The three views point into the caller's PNG bytes and hold only as long as that buffer does.
struct Chunk {
  std::string_view type;
  std::string_view data;
  std::string_view whole;  // length field to CRC
};

// The chunks in order; stops at the first damaged one.
std::vector<Chunk> chunks_of(std::string_view png) {
  std::vector<Chunk> chunks;
  std::size_t at = SIGNATURE.size();
  // The subtraction cannot wrap: both callers check the signature first, and each step moves by no
  // more than what is left.
  while (png.size() - at >= CHUNK_OVERHEAD) {
    const std::uint32_t length = read_u32(png, at);
    // Subtracting on this side avoids overflow from a huge length field. With 100 bytes left, a
    // length of 88 still fits and 89 ends the walk.
    if (length > png.size() - at - CHUNK_OVERHEAD) break;
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length),
                      png.substr(at, length + CHUNK_OVERHEAD)});
    at += length + CHUNK_OVERHEAD;
    if (chunks.back().type == "IEND") break;
  }
  return chunks;
}

bool is_png(std::string_view bytes) { return bytes.substr(0, SIGNATURE.size()) == SIGNATURE; }

// Refusing control characters also keeps NUL out of the key, so the first NUL in a chunk surely
// ends the key.
bool valid_key(std::string_view key) {
  if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ') return false;
  for (const char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || (u > 126 && u < 161)) return false;
  }
  return true;
}

// Gives the bytes after the first NUL; an empty value is still a match, unlike nullopt.
std::optional<std::string_view> text_value(const Chunk& chunk, std::string_view key) {
  if (chunk.type != "tEXt") return std::nullopt;
  const std::size_t nul = chunk.data.find('\0');
  if (nul == std::string_view::npos || chunk.data.substr(0, nul) != key) return std::nullopt;
  return chunk.data.substr(nul + 1);
}

}  // namespace

std::string with_png_text(std::string_view png, std::string_view key, std::string_view value) {
  if (!is_png(png)) throw std::invalid_argument("not a PNG file");
  if (!valid_key(key)) throw std::invalid_argument("unusable PNG text key");
  if (value.find('\0') != std::string_view::npos)
    throw std::invalid_argument("a PNG text value cannot hold a NUL character");
  const std::vector<Chunk> chunks = chunks_of(png);
  // Since the chunk walk stops early on damage, a missing IEND at the back also reveals a file cut
  // short.
  if (chunks.empty() || chunks.front().type != "IHDR" || chunks.back().type != "IEND")
    throw std::invalid_argument("damaged PNG file");

  std::string text_chunk;
  // The length field counts key, NUL and value but not the type: "ravelin:screen" with "1600x900"
  // gives 14 + 1 + 8 = 23.
  append_u32(text_chunk, static_cast<std::uint32_t>(key.size() + 1 + value.size()));
  // The body is built apart because the CRC covers type and data but not the length field.
  std::string body = "tEXt";
  body.append(key);
  body.push_back('\0');
  body.append(value);
  text_chunk += body;
  append_u32(text_chunk, chunk_crc(body));

  std::string out(SIGNATURE);
  for (const Chunk& chunk : chunks) {
    // Other chunks are copied byte for byte, so their own CRCs stay valid.
    if (text_value(chunk, key)) continue;
    out.append(chunk.whole);
    if (chunk.type == "IHDR") out += text_chunk;
  }
  return out;
}

std::optional<std::string> png_text(std::string_view png, std::string_view key) {
  if (!is_png(png)) return std::nullopt;
  for (const Chunk& chunk : chunks_of(png)) {
    if (chunk.type == "IDAT") break;  // text written by us comes before the image data
    if (const auto value = text_value(chunk, key)) return std::string(*value);
  }
  return std::nullopt;
}

std::string screen_size_text(cv::Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::optional<cv::Size> parse_screen_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto whole = [](std::string_view part) -> std::optional<int> {
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The number must fill its whole part: "1600x900x2" splits at the first x, and "900x2" is
    // refused for its leftover. Empty, zero, negative and too large parts are refused as well.
    if (error != std::errc() || end != part.data() + part.size() || part.empty() || value <= 0)
      return std::nullopt;
    return value;
  };
  const auto width = whole(text.substr(0, x));
  const auto height = whole(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return cv::Size(*width, *height);
}

std::optional<cv::Size> recorded_screen_size(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto text = png_text(bytes, SCREEN_SIZE_KEY);
  if (!text) return std::nullopt;
  return parse_screen_size(*text);
}

std::string encode_template_png(const cv::Mat& image, cv::Size screen) {
  std::vector<uchar> bytes;
  // The empty check comes first, so imencode is not called without pixels.
  if (image.empty() || !cv::imencode(".png", image, bytes))
    throw std::runtime_error("the image cannot be written as PNG");
  return with_png_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       SCREEN_SIZE_KEY, screen_size_text(screen));
}

}  // namespace ravelin
