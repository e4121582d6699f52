/*
 * Prepares fresh folders for a child program and exchanges signals with it through files in its
 * working folder. The caller runs prepare_child_folders first, since it deletes what an earlier
 * run left, then starts the child, waits for its record and finally asks it to stop.
 */
#include "tests/windows_wine/child_harness.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "tests/windows_wine/wine_check.h"

namespace fs = std::filesystem;

namespace ravelin::wine_test {
namespace {

fs::path own_folder() {
  // Large enough for the longest path Windows allows, so the name is not cut off.
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return fs::path(buffer).parent_path();
}

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ChildFolders prepare_child_folders(const std::string& case_name) {
  const fs::path root = own_folder() / "wine_scratch" / case_name;
  std::error_code ignored;
  // Errors are ignored here, but an old executable that could not be deleted still shows up below,
  // because copy_file refuses to overwrite.
  fs::remove_all(root, ignored);
  ChildFolders folders;
  // Both names contain spaces and non-ASCII letters, and the second also a character that takes
  // two UTF-16 units.
  folders.program_dir = root / fs::path(u8"Program Files İç ğüş");
  folders.working_dir = root / fs::path(u8"Çalışma klasörü 🧱");
  fs::create_directories(folders.program_dir);
  fs::create_directories(folders.working_dir);
  folders.child_exe = folders.program_dir / CHILD_IMAGE_NAME;
  fs::copy_file(own_folder() / CHILD_IMAGE_NAME, folders.child_exe);
  return folders;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so done runs at least once, even with a zero limit, and once
    // more after the last sleep.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ChildRecord wait_for_record(const fs::path& working_dir) {
  const fs::path file = working_dir / CHILD_RECORD_FILE;
  std::optional<ChildRecord> record;
  wait_until(
      [&] {
        // A record that does not decode yet leaves the optional empty, and the file is read again
        // at the next poll.
        if (const auto bytes = read_file(file)) record = decode_record(*bytes);
        return record.has_value();
      },
      std::chrono::seconds(20));
  check(record.has_value(), "the child wrote no readable record in its working folder");
  return *record;
}

// Only creates the stop file; it does not wait for the child to end.
void stop_child(const fs::path& working_dir) {
  std::ofstream(working_dir / CHILD_STOP_FILE).put('x');
}

void set_environment(const wchar_t* name, const std::wstring& value) {
  // An empty value removes the variable, so this cannot set one to an empty string.
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

std::string show(const std::vector<std::string>& args) {
  std::string out;
  // The brackets make empty arguments and spaces at the ends visible.
  for (const auto& a : args) out += "\n    [" + a + "]";
  return out;
}

}  // namespace ravelin::wine_test
