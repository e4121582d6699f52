#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it, and small
// file helpers.
#include <filesystem>
#include <string>

namespace ravelin::update::testing {

class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Creates the parent folders as needed.
void write_file(const std::filesystem::path& file, const std::string& bytes);
// The file's bytes, or "<missing>" when there is no such regular file.
std::string read_file(const std::filesystem::path& file);

// `size` bytes that do not repeat in any short period (so a moved or lost chunk shows).
std::string varied_bytes(std::size_t size, unsigned seed = 1);

}  // namespace ravelin::update::testing
