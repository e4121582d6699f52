#pragma once
// Keys and signatures made by Debian's minisign, as the release tool makes them.
#include <filesystem>
#include <string>

namespace ravelin::update::testing {

struct MinisignKeys {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  std::string public_key_line;  // the base64 line of the public key file
  std::string key_id;           // as minisign prints it in the public key's comment
};

// A key pair without password in `folder`, named `name`.
MinisignKeys make_minisign_keys(const std::filesystem::path& folder, const std::string& name);

// Signs `file` (prehashed) with the trusted comment; returns the signature file's text.
std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy = false);

}  // namespace ravelin::update::testing
