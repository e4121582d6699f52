/*
 * Turns a folder tree into a sorted set of names, so a whole layout can be compared at once
 * whatever order the file system lists it in.
 */
#include "tests/updater/temp_folder.h"

namespace ravelin_updater::testing {

namespace fs = std::filesystem;

std::set<std::string> tree_of(const fs::path& root) {
  std::set<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).generic_string();
    // is_directory follows links, so the second condition keeps a link to a folder from being
    // listed as a folder.
    if (entry.is_directory() && !entry.is_symlink()) relative += "/";
    tree.insert(relative);
  }
  return tree;
}

}  // namespace ravelin_updater::testing
