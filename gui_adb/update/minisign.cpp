/*
 * Text is parsed into byte arrays of fixed size plus the trusted comment, and verification then
 * works on those parsed values. Both parsers share one strict base64 decoder and refuse malformed
 * input with SignatureError. The two checks can be run apart: the comment check needs only the
 * signature and the key, so it can come before a download, while the file check reads the finished
 * file. verify_minisign runs them in that order. No state is kept between calls.
 */
#include "gui_adb/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gui_adb/update/file_io.h"
#include "platform/plain_text.h"

namespace ravelin::update {
namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::size_t HASH_BYTES = crypto_generichash_BYTES_MAX;  // BLAKE2b-512
// The digest length is a parameter of BLAKE2b itself, so another length would give an unrelated
// hash, not a shortened one, and no signature would match.
static_assert(HASH_BYTES == 64);

// Can be called before each operation, because sodium_init returns 1, not an error, when the
// library is already initialised.
void ensure_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

bool is_base64_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

// Exactly `size` bytes from strict, padded base64, or none. libsodium 1.0.18 reads bytes above
// 0x7F as '/', so they are refused here before it sees them.
bool decode_base64(std::string_view text, std::uint8_t* out, std::size_t size) {
  // With this test first, blanks or line breaks inside the text are refused too.
  if (!std::all_of(text.begin(), text.end(), is_base64_byte)) return false;
  std::vector<unsigned char> buffer(size + 3);
  std::size_t decoded = 0;
  const char* end = nullptr;
  if (sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr, &decoded,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  // Given an end pointer, libsodium reports success even when it stops early, so the text must be
  // shown to be used up. The size test refuses keys or signatures that are too short or too long.
  if (end != text.data() + text.size() || decoded != size) return false;
  std::memcpy(out, buffer.data(), size);
  return true;
}

// Lines without their line ends; blank lines at the end do not count.
std::vector<std::string_view> signature_lines(std::string_view text) {
  std::vector<std::string_view> lines = split_lines(text);
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  return lines;
}

// Reads in pieces of 65536 bytes, so memory use does not grow with the file. An empty file skips
// the loop and gives the hash of no data.
std::array<std::uint8_t, HASH_BYTES> blake2b_of_file(const std::filesystem::path& file) {
  FileHandle in = open_file(file, "rb");
  if (!in) throw std::runtime_error(file_error("cannot read", file, errno));
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, HASH_BYTES);
  std::vector<unsigned char> chunk(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0)
    crypto_generichash_update(&state, chunk.data(), got);
  // fread returns 0 both at the end of the file and on an error; without this test a partly read
  // file would be hashed as if complete.
  if (std::ferror(in.get())) throw std::runtime_error(file_error("cannot read", file, errno));
  std::array<std::uint8_t, HASH_BYTES> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  // Bytes 01 02 03 04 05 06 07 08 become "0807060504030201", returned as "807060504030201". For an
  // all-zero id the search finds nothing, and the minimum keeps the last digit, giving "0".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text += digits[*it >> 4];
    text += digits[*it & 0x0f];
  }
  // Without leading zeros, as minisign writes it in its key files.
  const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
  return text.substr(first);
}

MinisignPublicKey parse_minisign_public_key(std::string_view line) {
  ensure_sodium();
  // "Ed", key id, key.
  std::array<std::uint8_t, 2 + 8 + 32> raw{};
  // The 42 raw bytes are exactly 56 base64 characters, so a valid line carries no padding.
  if (!decode_base64(trim(line), raw.data(), raw.size()) || raw[0] != 'E' || raw[1] != 'd')
    throw SignatureError("not a minisign public key");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), raw.data() + 10, key.key.size());
  return key;
}

MinisignSignature parse_minisign_signature(std::string_view text) {
  ensure_sodium();
  const std::vector<std::string_view> lines = signature_lines(text);
  // The count is tested first, so the indexing after it stays in range. The rest of the untrusted
  // comment is ignored, since no signature covers it.
  if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
      !lines[2].starts_with(TRUSTED_PREFIX))
    throw SignatureError("the signature is not in minisign's format");

  // Algorithm, key id, signature.
  std::array<std::uint8_t, 2 + 8 + 64> raw{};
  if (!decode_base64(trim(lines[1]), raw.data(), raw.size()) || raw[0] != 'E')
    throw SignatureError("the signature is not in minisign's format");
  // A capital D marks the prehashed form. It is tested apart from the E so that this refusal has
  // its own message.
  if (raw[1] != 'D')
    throw SignatureError("the signature is of the legacy kind, not over the archive's hash");

  MinisignSignature signature;
  std::memcpy(signature.key_id.data(), raw.data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), raw.data() + 10, signature.signature.size());
  // Not trimmed, unlike the base64 lines: blanks at the end of the comment are part of the signed
  // bytes.
  signature.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  if (!decode_base64(trim(lines[3]), signature.global_signature.data(),
                     signature.global_signature.size()))
    throw SignatureError("the signature is not in minisign's format");
  return signature;
}

void verify_trusted_comment(const MinisignSignature& signature, const MinisignPublicKey& key) {
  ensure_sodium();
  if (signature.key_id != key.key_id)
    throw SignatureError("signed with another key (key id " + key_id_text(signature.key_id) +
                         ", expected " + key_id_text(key.key_id) + ")");
  // The global signature covers the 64 signature bytes followed by the comment, so a 10-byte
  // comment gives a 74-byte message. This ties the comment to this one signature.
  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0)
    throw SignatureError("the signature's trusted comment has been altered");
}

void verify_file_signature(const std::filesystem::path& file, const MinisignSignature& signature,
                           const MinisignPublicKey& key) {
  ensure_sodium();
  const auto hash = blake2b_of_file(file);
  // The signed message is the 64-byte hash, not the file's contents. Key ids are not compared
  // here; verify_trusted_comment does that.
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                  key.key.data()) != 0)
    throw SignatureError("the signature does not match the archive");
}

void verify_minisign(const std::filesystem::path& file, const MinisignSignature& signature,
                     const MinisignPublicKey& key) {
  verify_trusted_comment(signature, key);
  verify_file_signature(file, signature, key);
}

}  // namespace ravelin::update
