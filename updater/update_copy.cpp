/*
 * Merges one folder tree into another: copy_folder creates the target folder, copies the files in
 * sorted order and then calls itself for each subfolder. Nothing is deleted here, so target files
 * without a counterpart in the source stay. The try block covers single files only, which is why
 * folder errors leave through copy_update.
 */
#include "updater/update_copy.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "updater/file_copy.h"
#include "updater/utf8_path.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;

struct FolderListing {
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
};

FolderListing list_folder(const fs::path& folder) {
  FolderListing listing;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // is_directory follows links, so linked folders are sorted out here and not walked into.
    if (entry.is_directory() && !entry.is_symlink()) {
      listing.folders.push_back(entry.path());
    } else {
      listing.files.push_back(entry.path());
    }
  }
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.folders.begin(), listing.folders.end());
  return listing;
}

void copy_folder(const fs::path& source, const fs::path& target, bool top_level,
                 std::ostream& out) {
  fs::create_directories(target);
  const FolderListing listing = list_folder(source);
  for (const fs::path& file : listing.files) {
    const std::string name = path_utf8(file.filename());
    // config_adb.json is skipped in the root, but sub/config_adb.json is copied.
    if (top_level && PRESERVE_FILES.contains(name)) continue;
    try {
      copy_file_with_metadata(file, target / file.filename());
    } catch (const std::exception& error) {
      out << "Kopyalama hatası (" << name << "): " << error.what() << '\n' << std::flush;
    }
  }
  for (const fs::path& folder : listing.folders) {
    copy_folder(folder, target / folder.filename(), false, out);
  }
}

}  // namespace

void copy_update(const fs::path& source, const fs::path& target, std::ostream& out) {
  copy_folder(source, target, true, out);
}

}  // namespace ravelin_updater
