#pragma once
#include <filesystem>

namespace ravelin_updater {

// Copies source over target (replacing it) with its contents, its access and modification
// times and its permission bits. Throws std::filesystem::filesystem_error.
void copy_file_with_metadata(const std::filesystem::path& source,
                             const std::filesystem::path& target);

}  // namespace ravelin_updater
