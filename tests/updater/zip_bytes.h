#pragma once
// Byte-level damage to a written archive, for the cases libzip itself would never write.
#include <cstdint>
#include <filesystem>
#include <string>

namespace ravelin_updater::testing {

std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

// Sets the uncompressed size of the archive's only entry, in its local and central headers.
void set_declared_size(const std::filesystem::path& archive, std::uint32_t size);

// Changes one byte of the first occurrence of `text` in the archive.
void damage_bytes_of(const std::filesystem::path& archive, const std::string& text);

}  // namespace ravelin_updater::testing
