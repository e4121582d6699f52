#include "gui_adb/update/archive_signature.h"

#include <limits>

namespace ravelin::update {
namespace {

// The value of the one field "{name}:…", or none when there is no such field or more than one.
std::optional<std::string_view> single_field(std::string_view trusted_comment,
                                             std::string_view name) {
  std::optional<std::string_view> value;
  while (true) {
    const std::size_t tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      if (value) return std::nullopt;
      value = field.substr(name.size() + 1);
    }
    if (tab == std::string_view::npos) break;
    trusted_comment.remove_prefix(tab + 1);
  }
  return value;
}

}  // namespace

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  const auto value = single_field(trusted_comment, "version");
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::optional<std::uint64_t> signed_size(std::string_view trusted_comment) {
  const auto value = single_field(trusted_comment, "size");
  if (!value || value->empty()) return std::nullopt;
  std::uint64_t size = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (size > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    size = size * 10 + digit;
  }
  return size;
}

SignedArchive check_archive_signature(std::string_view minisig_text, const MinisignPublicKey& key,
                                      const std::string& version) {
  SignedArchive result{parse_minisign_signature(minisig_text), 0};
  verify_trusted_comment(result.signature, key);
  const std::string& comment = result.signature.trusted_comment;
  const auto signed_for = signed_version(comment);
  if (!signed_for) throw SignatureError("the signature names no single version");
  if (*signed_for != version)
    throw SignatureError("the archive is signed for version " + *signed_for + ", not " + version);
  // Releases signed before the size was part of the signature are refused rather than
  // downloaded without a bound: the release tool signs them again in a moment.
  const auto size = signed_size(comment);
  if (!size) throw SignatureError("the signature names no single archive size");
  result.size = *size;
  return result;
}

void verify_update_archive(const std::filesystem::path& archive,
                           const SignedArchive& signed_archive, const MinisignPublicKey& key) {
  verify_file_signature(archive, signed_archive.signature, key);
}

}  // namespace ravelin::update
