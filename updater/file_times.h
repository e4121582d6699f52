#pragma once
// Access and modification times of a file, which std::filesystem only half covers.
#include <cstdint>
#include <filesystem>

namespace ravelin_updater {

struct FileTimes {
  std::int64_t access_ns = 0;  // nanoseconds since the Unix epoch
  std::int64_t modification_ns = 0;
};

// Both throw std::filesystem::filesystem_error.
FileTimes read_file_times(const std::filesystem::path& file);
void write_file_times(const std::filesystem::path& file, const FileTimes& times);

}  // namespace ravelin_updater
