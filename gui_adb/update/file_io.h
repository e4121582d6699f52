#pragma once
// C stdio files opened by path, with the path's full name on every platform.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace ravelin::update {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Null with errno set when the file cannot be opened.
FileHandle open_file(const std::filesystem::path& path, const char* mode);

// The path as UTF-8 text, the form every other part of the program passes around.
std::string utf8_path(const std::filesystem::path& path);

// "{what} {path}: {reason of errno}".
std::string file_error(const std::string& what, const std::filesystem::path& path, int error);

}  // namespace ravelin::update
