#pragma once
// The drop points the user records: parsed from "x,y x,y …" and written into the settings file
// by read-modify-write, every other key kept in its place.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui_adb/settings/drop_points.h"

namespace ravelin::capture {

class PointListError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Blank-separated "x,y" pairs of non-negative whole numbers; at least one. Throws
// PointListError naming the bad pair.
std::vector<settings::DropPoint> parse_point_list(std::string_view text);

// Sets "deploy_points" to the [x, y] pairs. Throws settings::SettingsFileError, and then leaves
// the file untouched, when it exists but cannot be used.
void save_drop_points(const std::filesystem::path& config_path,
                      const std::vector<settings::DropPoint>& points);

}  // namespace ravelin::capture
