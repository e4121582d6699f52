/*
 * Reads and sets a file's times through stat and utimensat, converting between timespec and a
 * single count of nanoseconds. Failures of either call are thrown with the system's error code.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "updater/file_times.h"

namespace ravelin_updater {
namespace {

constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;

std::int64_t to_ns(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * NS_PER_SECOND + t.tv_nsec;
}

timespec from_ns(std::int64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / NS_PER_SECOND);
  t.tv_nsec = static_cast<long>(ns % NS_PER_SECOND);
  // Division rounds towards zero, but tv_nsec must lie between 0 and 999999999. For -1 ns it gives
  // 0 s and -1 ns, which becomes -1 s and 999999999 ns.
  if (t.tv_nsec < 0) {
    t.tv_nsec += NS_PER_SECOND;
    t.tv_sec -= 1;
  }
  return t;
}

// Must directly follow the failed call, before anything else can change errno.
[[noreturn]] void fail(const char* what, const std::filesystem::path& file) {
  throw std::filesystem::filesystem_error(what, file,
                                          std::error_code(errno, std::generic_category()));
}

}  // namespace

FileTimes read_file_times(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) fail("cannot read file times", file);
  return FileTimes{to_ns(status.st_atim), to_ns(status.st_mtim)};
}

void write_file_times(const std::filesystem::path& file, const FileTimes& times) {
  // utimensat expects the access time first.
  const timespec both[2] = {from_ns(times.access_ns), from_ns(times.modification_ns)};
  if (::utimensat(AT_FDCWD, file.c_str(), both, 0) != 0) fail("cannot set file times", file);
}

}  // namespace ravelin_updater
