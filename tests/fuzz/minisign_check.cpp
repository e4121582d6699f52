// minisign public keys and signatures: accepted exactly when every base64 part is strict,
// padded base64 of the right length, and then read back to the very bytes. The trusted
// comment's fields, and no altered comment passing for the one that the seed key signed.
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "gui_adb/update/archive_signature.h"
#include "gui_adb/update/minisign.h"
#include "tests/fuzz/promise.h"
#include "tests/fuzz/reference_text.h"

namespace ravelin::fuzz {
namespace {

// Reads one fuzzed text in several roles, as a signature file, a public key line, a trusted
// comment and a signature to hold against the seed key, and compares the update code's answers
// with those worked out here. strict_base64 settles which lines are sound. When a parser accepts a
// line, its fields are joined and encoded again, so that bytes taken from the wrong place show up
// as a different text. The parsed seed key and signature are kept from input to input and stay
// constant.
constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes three bytes at a time into four characters; the last group may be shorter and is padded.
// It is also the measure by which strict_base64 accepts a text.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (n > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    // With n bytes in the group, n + 1 characters carry bits and the rest are '='. The single byte
    // 'M' gives "TQ==".
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? ALPHABET[(group >> (18 - 6 * k)) & 0x3f] : '=';
  }
  return out;
}

// The bytes of `text` when it is the one canonical padded base64 form of them.
std::optional<std::vector<std::uint8_t>> strict_base64(std::string_view text) {
  // An empty text passes and gives no bytes; callers turn it away by their length tests.
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint32_t group = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t value = ALPHABET.find(text[i]);
    if (value == std::string_view::npos) {
      // Padding may start only in the last two places. What follows the first '=' is not looked at
      // here: "TQ=A" decodes to 'M' and is refused below, since 'M' encodes to "TQ==".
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
  // Two digits hold 12 bits, of which the low 4 belong to no byte. They are dropped here, and the
  // comparison below refuses them if set: "TR==" also decodes to 'M' but is not its canonical
  // text.
  if (digits == 2) bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  if (digits == 3) {
    // Three digits hold 18 bits: two bytes and 2 spare low bits.
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  if (digits == 1) return std::nullopt;
  // Whatever the bits, only the canonical text of the bytes counts.
  if (base64(bytes) != text) return std::nullopt;
  return bytes;
}

template <std::size_t N>
std::vector<std::uint8_t> bytes_of(const std::array<std::uint8_t, N>& array) {
  return {array.begin(), array.end()};
}

void check_public_key(std::string_view line) {
  const auto raw = strict_base64(trimmed(line));
  // 42 bytes are the 2 letters, 8 of key id and 32 of Ed25519 key. The size is tested before the
  // letters are read, as the decoded text may be empty.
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
  // Blank lines at the end are dropped, so a final line break does not add a fifth line to a
  // signature. Blank lines further up stay and count.
  std::vector<std::string_view> lines = reference_lines(text);
  while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
  return lines;
}

void check_signature(std::string_view text) {
  constexpr std::string_view untrusted = "untrusted comment: ";
  constexpr std::string_view trusted = "trusted comment: ";
  const std::vector<std::string_view> lines = lines_of(text);
  // The count is tested first, since the lines indexed here and below exist only when there are
  // four.
  const bool framed =
      lines.size() == 4 && lines[0].starts_with(untrusted) && lines[2].starts_with(trusted);
  const auto signature_line = framed ? strict_base64(trimmed(lines[1])) : std::nullopt;
  const auto global_line = framed ? strict_base64(trimmed(lines[3])) : std::nullopt;
  // 74 bytes are the 2 letters, 8 of key id and 64 of Ed25519 signature. "ED" marks minisign's
  // prehashed form; the older "Ed" form counts as unsound here.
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
    // Compared without trimming, unlike the base64 lines: the global signature covers this text,
    // so even a blank matters.
    require(signature.trusted_comment == lines[2].substr(trusted.size()),
            "signature: trusted comment is not the rest of its line");
  } catch (const update::SignatureError&) {
    require(!sound, "signature: a sound signature text refused");
  }
}

// The seed signature (corpus/minisign/signature_file) and its key, made with minisign -G -W.
constexpr std::string_view SEED_KEY = "RWTauV4EYizQNIvft4kx0p2XW06hEEfj9+ElK/vUDZrGM8r9UevFrDZV";
// The second and third literals form one base64 line, as only the latter ends in a line break. The
// version and size in the trusted comment are the ones check_against_seed_key expects.
constexpr std::string_view SEED_SIGNATURE =
    "untrusted comment: signature from minisign secret key\n"
    "RUTauV4EYizQNHHagMnFbUF8+jNyIUzTyATc7vLEfzeKBv7ymm1ZuxmHQxdyRoHGYPCw2ZuNioC45dowFD0eijT+hJ2P"
    "39P5KgM=\n"
    "trusted comment: version:1.0.1\tsize:22\n"
    "sb07vPisIfvzdPNtn95nwv5CWbQsBjiiBZKFadzsfYPL1keSsLbk4RoouhcQWNxpM4NXG4raAJCKm+EEpsZACA==\n";

// The value of the one tab-separated field "name:value", or none for none or several.
std::optional<std::string_view> only_field(std::string_view comment, std::string_view name) {
  std::optional<std::string_view> found;
  std::size_t count = 0;
  std::size_t start = 0;
  // The bound includes the end itself, so that an empty comment or an empty last field is still
  // visited; the step past the final tab position then ends the loop.
  while (start <= comment.size()) {
    std::size_t tab = comment.find('\t', start);
    if (tab == std::string_view::npos) tab = comment.size();
    const std::string_view field = comment.substr(start, tab - start);
    // The colon must follow the name directly, so "sizes:3" is no "size" field. The length test
    // keeps the index of the colon within the field.
    if (field.size() > name.size() && field.substr(0, name.size()) == name &&
        field[name.size()] == ':') {
      ++count;
      found = field.substr(name.size() + 1);
    }
    start = tab + 1;
  }
  // A repeated field counts as absent, even if both values agree: "size:1\tsize:1" gives none.
  if (count != 1) return std::nullopt;
  return found;
}

void check_comment_fields(std::string_view comment) {
  const auto version = update::signed_version(comment);
  const auto expected_version = only_field(comment, "version");
  require(version.has_value() == expected_version.has_value() &&
              (!version || *version == *expected_version),
          "trusted comment: the version field read wrongly");

  const auto size = update::signed_size(comment);
  const auto digits = only_field(comment, "size");
  std::optional<std::uint64_t> expected_size;
  if (digits && !digits->empty() &&
      digits->find_first_not_of("0123456789") == std::string_view::npos) {
    // Fits 64 bits when, without leading zeros, it is no longer and no larger than 2^64 - 1.
    std::string_view significant = *digits;
    while (significant.size() > 1 && significant.front() == '0') significant.remove_prefix(1);
    // Texts of equal length made of digits alone sort as their numbers do, so the comparison as
    // text is exact. "00022" is cut to "22" and gives 22; one more than the largest value gives
    // none.
    constexpr std::string_view LARGEST = "18446744073709551615";
    if (significant.size() < LARGEST.size() ||
        (significant.size() == LARGEST.size() && significant <= LARGEST)) {
      std::uint64_t value = 0;
      std::from_chars(significant.data(), significant.data() + significant.size(), value);
      expected_size = value;
    }
  }
  // Two empty optionals are equal, so a missing, repeated, signed or too large size must be
  // reported as no size.
  require(size == expected_size, "trusted comment: the size field read wrongly");
}

// Only the seed's own key id, signatures and comment pass the seed key's check: any other
// signature that gets through has forged Ed25519, or the check looks at the wrong bytes.
void check_against_seed_key(std::string_view text) {
  static const update::MinisignPublicKey key = update::parse_minisign_public_key(SEED_KEY);
  static const update::MinisignSignature seed = update::parse_minisign_signature(SEED_SIGNATURE);
  update::MinisignSignature parsed;
  try {
    parsed = update::parse_minisign_signature(text);
  } catch (const update::SignatureError&) {
    // Whether the refusal was right has already been judged by check_signature.
    return;
  }
  // The untrusted comment is left out because no signature covers it: a text that differs from the
  // seed only there still has to pass.
  const bool is_seed = parsed.key_id == seed.key_id && parsed.signature == seed.signature &&
                       parsed.trusted_comment == seed.trusted_comment &&
                       parsed.global_signature == seed.global_signature;
  try {
    // The key and the version are the seed's own, so the outcome depends on the fuzzed text alone,
    // and the check must hold both ways.
    const update::SignedArchive archive = update::check_archive_signature(text, key, "1.0.1");
    require(is_seed, "a signature other than the seed's passed the seed key's check");
    require(archive.size == 22, "the signed size is not the seed's");
  } catch (const update::SignatureError&) {
    require(!is_seed, "the seed signature itself was refused");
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
  // The whole text serves as a comment as well, so the field readers also meet line breaks within
  // a value.
  check_comment_fields(text);
  // The 17 characters cut off are the prefix just tested. This line is tried even when the rest is
  // no sound signature.
  if (lines.size() >= 3 && lines[2].starts_with("trusted comment: "))
    check_comment_fields(lines[2].substr(17));
  check_against_seed_key(text);
}

}  // namespace ravelin::fuzz
