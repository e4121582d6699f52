/*
 * Maps template names to image files and finds an image's place on a frame. A listed name has no
 * folder or extension; find_template_file turns a name into a path, read_template decodes that
 * file and locate_template gives the centre of the best match. Listings and lookups ask the disk
 * at each call.
 */
#include "bot_engine_adb/template_catalogue.h"

#include <algorithm>
#include <system_error>

#include <opencv2/imgcodecs.hpp>

#include "bot_engine_adb/image_io.h"
#include "bot_engine_adb/screen/text.h"
#include "bot_engine_adb/template_search/template_search.h"
#include "platform/process.h"

namespace ravelin {
namespace {

// Only A-Z are folded, whatever the locale, so "x.PNG" passes. Names under four bytes fail before
// `size() - 4` could wrap around.
bool ends_with_png(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".png";
}

}  // namespace

// IMAGES_DIR must stay declared before the other three: members are initialised in declaration
// order, and those are built from it.
TemplateFolders::TemplateFolders(const std::filesystem::path& program_folder)
    : IMAGES_DIR(program_folder / "images_adb"),
      SPELLS_DIR(IMAGES_DIR / "buyuler"),
      TROOPS_DIR(IMAGES_DIR / "askerler"),
      HEROES_DIR(IMAGES_DIR / "kahramanlar") {}

std::vector<std::string> _list_pngs(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload makes a missing or inaccessible folder an empty listing instead of an
  // exception.
  if (!std::filesystem::is_directory(folder, error)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string file_name = path_to_utf8(entry.path().filename());
    if (ends_with_png(file_name)) names.push_back(path_to_utf8(entry.path().stem()));
  }
  // std::string compares bytes as unsigned, which for UTF-8 is the order of the code points.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> list_available_spells(const std::filesystem::path& program_folder) {
  return _list_pngs(TemplateFolders(program_folder).SPELLS_DIR);
}
std::vector<std::string> list_available_troops(const std::filesystem::path& program_folder) {
  return _list_pngs(TemplateFolders(program_folder).TROOPS_DIR);
}
std::vector<std::string> list_available_heroes(const std::filesystem::path& program_folder) {
  return _list_pngs(TemplateFolders(program_folder).HEROES_DIR);
}
std::vector<std::string> list_available_spells() {
  return list_available_spells(platform::program_folder());
}
std::vector<std::string> list_available_troops() {
  return list_available_troops(platform::program_folder());
}
std::vector<std::string> list_available_heroes() {
  return list_available_heroes(platform::program_folder());
}

std::filesystem::path template_candidate(const std::filesystem::path& folder,
                                         const std::string& name) {
  std::filesystem::path path = folder;
  // `operator/` would insert the platform's preferred separator, a backslash on Windows; `+=`
  // appends the text as it is.
  path += "/";
  path += path_from_utf8(name + ".png");
  return path;
}

std::optional<std::filesystem::path> find_template_file(const TemplateFolders& folders,
                                                        const std::string& name) {
  // The order settles duplicates: a button template hides a spell, hero or troop of the same name.
  for (const auto* folder :
       {&folders.IMAGES_DIR, &folders.SPELLS_DIR, &folders.HEROES_DIR, &folders.TROOPS_DIR}) {
    std::filesystem::path candidate = template_candidate(*folder, name);
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) return candidate;
  }
  return std::nullopt;
}

TemplateHit locate_template(const cv::Mat& frame, const cv::Mat& templ) {
  const TemplateMatch match = best_match(frame, templ);
  // A 41 x 20 template found at (100, 50) gives (100 + 20, 50 + 10) = (120, 60).
  return {match.score, {match.top_left.x + templ.cols / 2, match.top_left.y + templ.rows / 2}};
}

cv::Mat read_template(const std::filesystem::path& path) {
  return read_image(path, cv::IMREAD_COLOR);
}

}  // namespace ravelin
