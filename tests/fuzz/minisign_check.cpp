// minisign public keys and signatures: accepted exactly when every base64 part is strict,
// padded base64 of the right length, and then read back to the very bytes.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gui_adb/update/minisign.h"
#include "tests/fuzz/promise.h"

namespace ravelin::fuzz {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (n > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
  }
  return out;
}

// The bytes of `text` when it is the one canonical padded base64 form of them.
std::optional<std::vector<std::uint8_t>> strict_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint32_t group = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t value = kAlphabet.find(text[i]);
    if (value == std::string_view::npos) {
      if (text[i] != '=' || text.size() - i > 2) return std::nullopt;
      break;
    }
    group = group << 6 | static_cast<std::uint32_t>(value);
    if (++digits == 4) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      digits = 0;
    }
  }
  if (digits == 2) bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  if (digits == 3) {
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  if (digits == 1) return std::nullopt;
  // Whatever the bits, only the canonical text of the bytes counts.
  if (base64(bytes) != text) return std::nullopt;
  return bytes;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

template <std::size_t N>
std::vector<std::uint8_t> bytes_of(const std::array<std::uint8_t, N>& array) {
  return {array.begin(), array.end()};
}

void check_public_key(std::string_view line) {
  const auto raw = strict_base64(trimmed(line));
  const bool sound = raw && raw->size() == 42 && (*raw)[0] == 'E' && (*raw)[1] == 'd';
  try {
    const update::MinisignPublicKey key = update::parse_minisign_public_key(line);
    require(sound, "public key: a line that is not strict base64 of \"Ed\", id and key accepted");
    std::vector<std::uint8_t> expected = {'E', 'd'};
    expected.insert(expected.end(), key.key_id.begin(), key.key_id.end());
    expected.insert(expected.end(), key.key.begin(), key.key.end());
    require(base64(expected) == trimmed(line), "public key: read as other bytes");
  } catch (const update::SignatureError&) {
    require(!sound, "public key: a sound key line refused");
  }
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
  return lines;
}

void check_signature(std::string_view text) {
  constexpr std::string_view untrusted = "untrusted comment: ";
  constexpr std::string_view trusted = "trusted comment: ";
  const std::vector<std::string_view> lines = lines_of(text);
  const bool framed =
      lines.size() == 4 && lines[0].starts_with(untrusted) && lines[2].starts_with(trusted);
  const auto signature_line = framed ? strict_base64(trimmed(lines[1])) : std::nullopt;
  const auto global_line = framed ? strict_base64(trimmed(lines[3])) : std::nullopt;
  const bool hashed = signature_line && signature_line->size() == 74 &&
                      (*signature_line)[0] == 'E' && (*signature_line)[1] == 'D';
  const bool sound = hashed && global_line && global_line->size() == 64;
  try {
    const update::MinisignSignature signature = update::parse_minisign_signature(text);
    require(sound, "signature: a text not in minisign's strict form accepted");
    std::vector<std::uint8_t> expected = {'E', 'D'};
    expected.insert(expected.end(), signature.key_id.begin(), signature.key_id.end());
    expected.insert(expected.end(), signature.signature.begin(), signature.signature.end());
    require(base64(expected) == trimmed(lines[1]), "signature: read as other bytes");
    require(base64(bytes_of(signature.global_signature)) == trimmed(lines[3]),
            "signature: global signature read as other bytes");
    require(signature.trusted_comment == lines[2].substr(trusted.size()),
            "signature: trusted comment is not the rest of its line");
  } catch (const update::SignatureError&) {
    require(!sound, "signature: a sound signature text refused");
  }
}

}  // namespace

void check_minisign(Input input) {
  const std::string_view text = as_text(input);
  check_signature(text);
  // The key alone, and the second line of a signature file read as a key line.
  check_public_key(text);
  const std::vector<std::string_view> lines = lines_of(text);
  if (lines.size() >= 2) check_public_key(lines[1]);
}

}  // namespace ravelin::fuzz
