// A program linked with Ravelin's application manifest (packaging/ravelin.manifest), run under
// Wine: the process code page is UTF-8, so narrow file names reach the file system intact.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/windows_wine/wide_text.h"
#include "tests/windows_wine/wine_check.h"

namespace fs = std::filesystem;
using namespace ravelin::wine_test;

namespace {

fs::path scratch_folder() {
  // GetModuleFileNameW returns the length without the NUL, so the resize trims the buffer to the
  // path itself.
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  const fs::path folder = fs::path(buffer).parent_path() / "wine_scratch" / "manifest";
  std::error_code ignored;
  // An earlier run's file would satisfy the exists check below, so the folder is emptied first. A
  // missing folder is no error here.
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder;
}

void active_code_page_is_utf8() {
  check(GetACP() == CP_UTF8, "the active code page is " + std::to_string(GetACP()));
}

void narrow_file_names_are_utf8() {
  const fs::path folder = scratch_folder();
  const std::u8string name = u8"Çalışma ğüş İ 🧱.txt";
  // Built from UTF-8 bytes by hand, so the only conversion by the process code page is the one
  // inside fopen.
  const std::string narrow =
      to_utf8(folder.wstring()) + "\\" + std::string(name.begin(), name.end());
  std::FILE* file = std::fopen(narrow.c_str(), "wb");
  check(file != nullptr, "fopen refused a UTF-8 file name");
  std::fputs("x", file);
  std::fclose(file);
  // Looks the file up through the wide path, a route that does not depend on the code page.
  check(fs::exists(folder / fs::path(name)), "the file got another name than the UTF-8 one");
}

}  // namespace

int main() {
  return run_cases({
      {"active code page is UTF-8", active_code_page_is_utf8},
      {"narrow file names are UTF-8", narrow_file_names_are_utf8},
  });
}
