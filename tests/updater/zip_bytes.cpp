/*
 * Loads a whole archive into memory, overwrites single bytes and writes it back. The length stays
 * the same, so the offsets recorded inside the archive remain valid.
 */
#include "tests/updater/zip_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ravelin_updater::testing {
namespace {

constexpr char LOCAL_HEADER[] = "PK\x03\x04";
constexpr char CENTRAL_HEADER[] = "PK\x01\x02";
constexpr std::size_t LOCAL_SIZE_OFFSET = 22;
// Both offsets count from the start of the signature. The central header has one more two-byte
// field before the size, hence 24 and not 22.
constexpr std::size_t CENTRAL_SIZE_OFFSET = 24;

// Writes the lowest byte first, as zip requires: 0x01020304 becomes 04 03 02 01. at() throws if
// the field would run past the end.
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::size_t find_or_throw(const std::string& bytes, const std::string& what) {
  const std::size_t at = bytes.find(what);
  if (at == std::string::npos) throw std::runtime_error("not found in archive");
  return at;
}

}  // namespace

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void set_declared_size(const std::filesystem::path& archive, std::uint32_t size) {
  std::string bytes = read_bytes(archive);
  put_u32(bytes, find_or_throw(bytes, LOCAL_HEADER) + LOCAL_SIZE_OFFSET, size);
  put_u32(bytes, find_or_throw(bytes, CENTRAL_HEADER) + CENTRAL_SIZE_OFFSET, size);
  write_bytes(archive, bytes);
}

void damage_bytes_of(const std::filesystem::path& archive, const std::string& text) {
  std::string bytes = read_bytes(archive);
  // Takes the middle of the text: for the 16 characters of "DAMAGE-ME-PLEASE" that is index 8, an
  // "E", which the flipped bit turns into "e".
  char& victim = bytes[find_or_throw(bytes, text) + text.size() / 2];
  victim = static_cast<char>(victim ^ 0x20);
  write_bytes(archive, bytes);
}

}  // namespace ravelin_updater::testing
