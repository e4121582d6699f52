#pragma once
// The template folders that the user keeps next to the program, their listings and the lookup
// of a template name.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin {

// The folders of one program folder, named like the module constants they stand for.
struct TemplateFolders {
  explicit TemplateFolders(const std::filesystem::path& program_folder);

  std::filesystem::path IMAGES_DIR;  // the button templates: "images_adb"
  std::filesystem::path SPELLS_DIR;  // "images_adb/buyuler"
  std::filesystem::path TROOPS_DIR;  // "images_adb/askerler"
  std::filesystem::path HEROES_DIR;  // "images_adb/kahramanlar"
};

// The template names (file names without ".png", any case) of the folder's own entries, sorted
// by character codes; empty when the folder does not exist.
std::vector<std::string> _list_pngs(const std::filesystem::path& folder);

// The listings read the disk at every call. Without an argument they use the running
// program's folder.
std::vector<std::string> list_available_spells(const std::filesystem::path& program_folder);
std::vector<std::string> list_available_troops(const std::filesystem::path& program_folder);
std::vector<std::string> list_available_heroes(const std::filesystem::path& program_folder);
std::vector<std::string> list_available_spells();
std::vector<std::string> list_available_troops();
std::vector<std::string> list_available_heroes();

// "{folder}/{name}.png", with a literal "/" whatever the platform's separator.
std::filesystem::path template_candidate(const std::filesystem::path& folder,
                                         const std::string& name);

// The first existing candidate in the top folder, then the spells, heroes and troops.
std::optional<std::filesystem::path> find_template_file(const TemplateFolders& folders,
                                                        const std::string& name);

struct TemplateHit {
  double score = 0;  // the best correlation score over the frame
  cv::Point centre;  // the centre of the best match (integer halves of the template's size)
};

// The best match of `templ` (8-bit BGR) on `frame`; throws when the template is larger.
TemplateHit locate_template(const cv::Mat& frame, const cv::Mat& templ);

// The template file as an 8-bit BGR image (alpha dropped); empty when it cannot be read.
cv::Mat read_template(const std::filesystem::path& path);

}  // namespace ravelin
