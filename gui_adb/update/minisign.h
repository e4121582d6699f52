#pragma once
// Signatures in minisign's format, prehashed form only: Ed25519 over the file's BLAKE2b-512,
// with a trusted comment covered by a second, global signature.
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ravelin::update {

class SignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it: upper-case hex, last byte first, no leading zeros.
std::string key_id_text(const KeyId& id);

// The public key line (the base64 line of a minisign.pub file; blanks around it ignored).
// Throws SignatureError when it is not one.
MinisignPublicKey parse_minisign_public_key(std::string_view line);

// The text of a .minisig file: untrusted comment, signature, trusted comment, global
// signature, one per line. Throws SignatureError for any other text, and for the legacy form
// that signs the file itself rather than its hash.
MinisignSignature parse_minisign_signature(std::string_view text);

// Checks, without the file, that `signature` names `key` and that its trusted comment is the
// one `key` signed. Throws SignatureError naming the reason.
void verify_trusted_comment(const MinisignSignature& signature, const MinisignPublicKey& key);

// Checks that `signature` was made by `key` over the file's contents. Throws SignatureError
// naming the reason, or std::runtime_error when the file cannot be read.
void verify_file_signature(const std::filesystem::path& file, const MinisignSignature& signature,
                           const MinisignPublicKey& key);

// Both of the above: the whole signature.
void verify_minisign(const std::filesystem::path& file, const MinisignSignature& signature,
                     const MinisignPublicKey& key);

}  // namespace ravelin::update
