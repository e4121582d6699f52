#pragma once
// Saving a cut template into the program's template folders: exact device pixels, the screen
// size recorded in the file, written through a temporary file, and an existing file replaced
// only when asked, kept as NAME.png.bak.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin::capture {

class TemplateSaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// images_adb[/subfolder]/name.png of the program folder.
std::filesystem::path template_file(const std::filesystem::path& program_folder,
                                    const std::string& subfolder, const std::string& name);

struct SavedTemplate {
  std::filesystem::path path;
  std::optional<std::filesystem::path> backup;  // the old file, when one was replaced
};

// Throws TemplateSaveError when the file exists and `replace` is false, or when writing fails
// (the old file is then where it was).
SavedTemplate save_template(const std::filesystem::path& path, const cv::Mat& crop, cv::Size screen,
                            bool replace);

// The screen sizes recorded by the templates in the four folders (files without one left out).
std::vector<cv::Size> recorded_template_sizes(const std::filesystem::path& program_folder);

}  // namespace ravelin::capture
