#pragma once
// The update server's version record: one JSON object with the newest version, where to get
// its archive and the archive's signature.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ravelin::update {

struct VersionRecord {
  std::string version = "0.0.0";       // as received
  std::string download_url;            // empty: nothing to download
  std::optional<std::string> minisig;  // the signature file's text
};

// Larger answers are refused before they are read whole.
inline constexpr std::size_t MAX_VERSION_RECORD_BYTES = 1024 * 1024;

// Throws std::runtime_error for a body that is not one JSON object, or whose "version",
// "download_url" or "minisig" is there but not text. Other members are ignored.
VersionRecord parse_version_record(std::string_view body);

}  // namespace ravelin::update
