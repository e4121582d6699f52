#pragma once
// Writes test archives with libzip, names stored exactly as given.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ravelin_updater::testing {

struct ZipEntry {
  std::string name;  // stored verbatim
  std::string data;
  // Unix st_mode for the external attributes (0 leaves libzip's default).
  std::uint32_t unix_mode = 0;
  bool stored = false;   // no compression, so the bytes appear as they are in the file
  std::string password;  // non-empty: AES-256 encrypted
};

ZipEntry file_entry(std::string name, std::string data);
ZipEntry folder_entry(std::string name);
ZipEntry symlink_entry(std::string name, std::string target);

void write_zip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries);

}  // namespace ravelin_updater::testing
