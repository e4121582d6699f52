/*
 * Opens C files from filesystem paths and builds UTF-8 error texts, so paths outside ASCII work on
 * Windows too.
 */
#include "gui_adb/update/file_io.h"

#include <cstring>

namespace ravelin::update {

FileHandle open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  // _wfopen takes a wide mode; widening character by character suits ASCII modes such as "wb".
  std::wstring wide_mode(mode, mode + std::strlen(mode));
  return FileHandle(_wfopen(path.c_str(), wide_mode.c_str()));
#else
  return FileHandle(std::fopen(path.c_str(), mode));
#endif
}

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string file_error(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + utf8_path(path) + ": " + std::strerror(error);
}

}  // namespace ravelin::update
