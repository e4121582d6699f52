/*
 * Reads and sets a file's times through a short-lived Windows handle, converting between FILETIME
 * ticks and nanoseconds since the Unix epoch. On other platforms it compiles to nothing.
 */
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <system_error>

#include "updater/file_times.h"

namespace ravelin_updater {
namespace {

// FILETIME counts 100 ns ticks from 1601-01-01.
constexpr std::int64_t TICKS_TO_UNIX_EPOCH = 116'444'736'000'000'000;

std::int64_t to_ns(const FILETIME& t) {
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  return (ticks - TICKS_TO_UNIX_EPOCH) * 100;
}

// Times finer than 100 ns are cut off: 150 ns is stored as one tick after the epoch and reads back
// as 100.
FILETIME from_ns(std::int64_t ns) {
  const auto ticks = static_cast<std::uint64_t>(ns / 100 + TICKS_TO_UNIX_EPOCH);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Owns the handle and closes it once; copying is disabled because two owners would close it twice.
// Opening may fail without an exception, so callers test valid() first.
class FileHandle {
 public:
  FileHandle(const std::filesystem::path& file, DWORD access)
      : handle_(CreateFileW(file.c_str(), access,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

[[noreturn]] void fail(const char* what, const std::filesystem::path& file) {
  throw std::filesystem::filesystem_error(
      what, file, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

FileTimes read_file_times(const std::filesystem::path& file) {
  FileHandle handle(file, FILE_READ_ATTRIBUTES);
  FILETIME access{};
  FILETIME modification{};
  // The short circuit skips GetFileTime on a bad handle, so fail reports the error from opening.
  if (!handle.valid() || !GetFileTime(handle.get(), nullptr, &access, &modification)) {
    fail("cannot read file times", file);
  }
  return FileTimes{to_ns(access), to_ns(modification)};
}

void write_file_times(const std::filesystem::path& file, const FileTimes& times) {
  FileHandle handle(file, FILE_WRITE_ATTRIBUTES);
  const FILETIME access = from_ns(times.access_ns);
  const FILETIME modification = from_ns(times.modification_ns);
  // The null pointer leaves the creation time unchanged.
  if (!handle.valid() || !SetFileTime(handle.get(), nullptr, &access, &modification)) {
    fail("cannot set file times", file);
  }
}

}  // namespace ravelin_updater

#endif  // _WIN32
