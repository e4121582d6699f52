#pragma once
// Copying the unpacked update over the installation folder.
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace ravelin_updater {

// Names never copied from the archive's top level: the user's own settings.
inline const std::set<std::string> PRESERVE_FILES = {"config_adb.json"};

// Walks source from the top down, creating each folder under target and copying each file
// into it, except the members of PRESERVE_FILES at the top level. A failed copy writes
// "Kopyalama hatası ({name}): {error}" to out and the walk goes on. Throws
// std::filesystem::filesystem_error when a folder cannot be created or read.
void copy_update(const std::filesystem::path& source, const std::filesystem::path& target,
                 std::ostream& out);

}  // namespace ravelin_updater
