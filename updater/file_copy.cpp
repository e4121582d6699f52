#include "updater/file_copy.h"

#include <system_error>

#include "updater/file_times.h"

namespace ravelin_updater {

namespace fs = std::filesystem;

void copy_file_with_metadata(const fs::path& source, const fs::path& target) {
  // Read before the copy: reading the contents may move the access time on.
  const FileTimes times = read_file_times(source);
  const fs::perms permissions = fs::status(source).permissions();
  // The library's own error for this case reads "Invalid argument".
  if (fs::is_directory(target)) {
    throw fs::filesystem_error("cannot copy file", source, target,
                               std::make_error_code(std::errc::is_a_directory));
  }
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  write_file_times(target, times);
  fs::permissions(target, permissions, fs::perm_options::replace);
}

}  // namespace ravelin_updater
