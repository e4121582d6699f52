#include "gui_adb/update/archive_signature.h"

namespace ravelin::update {

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view FIELD = "version:";
  std::optional<std::string> version;
  while (true) {
    const std::size_t tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with(FIELD)) {
      if (version) return std::nullopt;
      version = std::string(field.substr(FIELD.size()));
    }
    if (tab == std::string_view::npos) break;
    trusted_comment.remove_prefix(tab + 1);
  }
  return version;
}

void verify_update_archive(const std::filesystem::path& archive, std::string_view minisig_text,
                           const MinisignPublicKey& key, const std::string& version) {
  const MinisignSignature signature = parse_minisign_signature(minisig_text);
  verify_minisign(archive, signature, key);
  const auto signed_for = signed_version(signature.trusted_comment);
  if (!signed_for) throw SignatureError("the signature names no single version");
  if (*signed_for != version)
    throw SignatureError("the archive is signed for version " + *signed_for + ", not " + version);
}

}  // namespace ravelin::update
