#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <filesystem>
#include <set>
#include <string>

namespace ravelin_updater::testing {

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

void write_text(const std::filesystem::path& file, const std::string& text);
// The file's contents, or "<missing>" when there is no such regular file.
std::string read_text(const std::filesystem::path& file);

}  // namespace ravelin_updater::testing

namespace ravelin_updater::testing {

// Every path under root, relative and with "/" separators; folders end with "/".
std::set<std::string> tree_of(const std::filesystem::path& root);

}  // namespace ravelin_updater::testing
