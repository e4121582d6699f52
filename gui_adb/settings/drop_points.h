#pragma once
// The drop points that the capture tool records under "deploy_points": read, never written.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui_adb/settings/json_document.h"

namespace ravelin::settings {

struct DropPoint {
  int x = 0;
  int y = 0;
  bool operator==(const DropPoint&) const = default;
};

struct DropPointRead {
  // None when the file or the key is absent, or when no usable entry is left: the engine then
  // takes its default points.
  std::optional<std::vector<DropPoint>> points;
  // One line for the log when entries had to be left out, else empty.
  std::string warning;
};

// The usable [x, y] pairs of the object's "deploy_points", in order. An entry that is not an
// array of two finite numbers within screen coordinates is skipped (fractions truncated
// toward zero); a key whose value is not an array counts as absent with a warning.
DropPointRead drop_points_of(const Json& object);

// The drop point read of Start: the file read afresh. Throws SettingsFileError for a file
// that exists but cannot be used.
DropPointRead read_drop_points(const std::filesystem::path& config_path);

}  // namespace ravelin::settings
