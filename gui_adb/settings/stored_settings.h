#pragma once
// The panel's own keys of the settings file, checked for their types before anything is used.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui_adb/settings/json_document.h"

namespace ravelin::settings {

inline constexpr std::string_view KEY_SERIAL = "serial";
inline constexpr std::string_view KEY_THRESHOLDS = "thresholds";
inline constexpr std::string_view KEY_BATTLE_TIME = "battle_time";
inline constexpr std::string_view KEY_REPEAT = "repeat";
inline constexpr std::string_view KEY_SELECTED_TROOPS = "selected_troops";
inline constexpr std::string_view KEY_SELECTED_HEROES = "selected_heroes";
inline constexpr std::string_view KEY_SELECTED_SPELLS = "selected_spells";
inline constexpr std::string_view KEY_WALL_UPGRADE_ENABLED = "wall_upgrade_enabled";
inline constexpr std::string_view KEY_WALL_UPGRADE_INTERVAL = "wall_upgrade_interval";
inline constexpr std::string_view KEY_DEPLOY_POINTS = "deploy_points";

struct StoredThresholds {
  std::int64_t gold = 0;
  std::int64_t elixir = 0;
  std::int64_t dark = 0;
};

struct StoredBattleTime {
  std::int64_t min = 0;
  std::int64_t max = 0;
};

// Each member is set when its key is in the file.
struct StoredSettings {
  std::optional<std::string> serial;
  std::optional<StoredThresholds> thresholds;
  std::optional<StoredBattleTime> battle_time;
  std::optional<std::int64_t> repeat;
  std::optional<std::vector<std::string>> selected_troops;
  std::optional<std::vector<std::string>> selected_heroes;
  std::optional<std::vector<std::string>> selected_spells;
  std::optional<bool> wall_upgrade_enabled;
  std::optional<std::int64_t> wall_upgrade_interval;
};

// The owned keys of a settings object. Throws SettingsFileError naming `path` and the first
// key whose value has the wrong type (or, inside "thresholds" and "battle_time", is missing).
StoredSettings read_stored_settings(const Json& object, const std::filesystem::path& path);

struct SettingsFileContents {
  Json object;
  StoredSettings stored;
};

// The file read and checked as a whole, or none when it does not exist. Throws
// SettingsFileError for a file that cannot be used.
std::optional<SettingsFileContents> load_settings_file(const std::filesystem::path& path);

}  // namespace ravelin::settings
