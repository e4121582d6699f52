#pragma once
// The update archive's signature: made with the built-in key, over this very archive, for the
// version that the record offers (so an older signed archive cannot be passed off as newer),
// naming the archive's size (so a download can stop as soon as the body is longer).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui_adb/update/minisign.h"

namespace ravelin::update {

// The trusted comment is tab-separated "name:value" fields; the release tool writes
// "version:{version}" and "size:{bytes}" among them. None when the field is not there or is
// there twice.
std::optional<std::string> signed_version(std::string_view trusted_comment);
// None also when the value is not a decimal whole number of bytes.
std::optional<std::uint64_t> signed_size(std::string_view trusted_comment);

// What a signature promises about the archive, before it is fetched.
struct SignedArchive {
  MinisignSignature signature;
  std::uint64_t size = 0;
};

// Everything that can be checked without the archive: `minisig_text` is a signature by `key`,
// its trusted comment is authentic and names exactly `version` and a size. Throws
// SignatureError naming the reason.
SignedArchive check_archive_signature(std::string_view minisig_text, const MinisignPublicKey& key,
                                      const std::string& version);

// The rest: the downloaded `archive` is the one signed. Throws SignatureError naming the reason,
// or std::runtime_error when the file cannot be read.
void verify_update_archive(const std::filesystem::path& archive,
                           const SignedArchive& signed_archive, const MinisignPublicKey& key);

}  // namespace ravelin::update
