/*
 * Serves decoded templates from a map keyed by path, comparing the file's size and modification
 * time with the stored ones at each read.
 */
#include "bot_engine_adb/template_file_cache.h"

#include <system_error>

#include "bot_engine_adb/template_catalogue.h"

namespace ravelin {

cv::Mat TemplateFileCache::read(const std::filesystem::path& path) {
  std::error_code error;
  // Taken before decoding: a file replaced in between is stored under its old stamp, so the next
  // read sees a difference and decodes again.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  const std::filesystem::file_time_type time =
      error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(path, error);
  std::lock_guard lock(mutex_);
  if (error) {
    entries_.erase(path);
    return {};
  }
  const auto found = entries_.find(path);
  if (found != entries_.end() && found->second.size == size && found->second.time == time) {
    return found->second.image;
  }
  cv::Mat image = read_template(path);
  // An unreadable file (one being written, say) is tried again next time.
  if (image.empty()) {
    entries_.erase(path);
  } else {
    entries_[path] = {size, time, image};
  }
  return image;
}

}  // namespace ravelin
