#pragma once
// Template files decoded once and kept while the file stays as it was.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>

#include <opencv2/core.hpp>

namespace ravelin {

// The engine looks for the same few buttons many times a battle; decoding each PNG every time
// is wasted work. A file is decoded again when its size or modification time changes, so a
// template the user replaces is seen at the next search. Safe from several threads.
class TemplateFileCache {
 public:
  // As read_template: 8-bit BGR, or empty when the file cannot be read. The pixels are shared
  // with the cache: read them, never write them.
  cv::Mat read(const std::filesystem::path& path);

 private:
  struct Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    cv::Mat image;
  };
  std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;
};

}  // namespace ravelin
