#pragma once
// The update archive's signature: made with the built-in key, over this very archive, for the
// version that the record offers (so an older signed archive cannot be passed off as newer).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui_adb/update/minisign.h"

namespace ravelin::update {

// The trusted comment is tab-separated "name:value" fields; the release tool writes
// "version:{version}" among them. None when no such field is there or it is there twice.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Throws SignatureError naming the reason when `minisig_text` is no valid signature of
// `archive` by `key` for exactly the version text `version`.
void verify_update_archive(const std::filesystem::path& archive, std::string_view minisig_text,
                           const MinisignPublicKey& key, const std::string& version);

}  // namespace ravelin::update
