// ravelin_wine_child.exe: started by the Wine tests through the code under test. Records what
// it received, then stays in the process list until told to stop.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "tests/windows_wine/child_record.h"
#include "tests/windows_wine/wide_text.h"
#include "updater/process.h"

using namespace ravelin::wine_test;

namespace {

std::wstring current_folder() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, folder.data());
  folder.resize(got);
  return folder;
}

std::vector<std::string> command_line_arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return args;
}

// Written under another name and renamed, so a reader never sees half a record.
bool write_record(const std::string& bytes) {
  const std::wstring partial = std::wstring(CHILD_RECORD_FILE) + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  CloseHandle(file);
  return ok && MoveFileExW(partial.c_str(), CHILD_RECORD_FILE, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  ChildRecord record;
  record.working_folder = to_utf8(current_folder());
  record.argv = command_line_arguments();
  record.updater_args = ravelin_updater::program_arguments(argc, argv);
  if (!write_record(encode_record(record))) return 2;

  // Bounded, so a test that fails half-way leaves no process behind for long.
  for (int waited_ms = 0; waited_ms < 60'000; waited_ms += 20) {
    if (GetFileAttributesW(CHILD_STOP_FILE) != INVALID_FILE_ATTRIBUTES) return 0;
    Sleep(20);
  }
  return 3;
}
