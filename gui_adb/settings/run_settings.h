#pragma once
// The fields turned into one bot run's settings, the way Start checks them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui_adb/settings/drop_points.h"
#include "gui_adb/settings/panel_fields.h"

namespace ravelin::settings {

inline constexpr std::string_view START_NUMBER_ERROR = "Lütfen tüm alanlara sayı girin!";
inline constexpr std::string_view MIN_TIME_ERROR = "Minimum süre maksimumdan küçük olmalı!";

struct RunSettings {
  std::int64_t gold_threshold = 0;
  std::int64_t elixir_threshold = 0;
  std::int64_t dark_threshold = 0;
  int min_battle_time = 0;  // whole seconds; the engine keeps them as int
  int max_battle_time = 0;
  std::int64_t repeat_count = 0;
  std::string serial;  // blanks at both ends removed; may be empty
  std::vector<std::string> selected_troops;
  std::vector<std::string> selected_heroes;
  std::vector<std::string> selected_spells;
  bool wall_upgrade_enabled = false;
  std::int64_t wall_upgrade_interval = 0;
  std::optional<std::vector<DropPoint>> deploy_points;
};

// Start refuses the fields; what() is the error box's text.
class RunSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Steps 1 to 4 of Start: the six numbers (thresholds without commas), the minimum below the
// maximum, the selections, the wall interval. Leaves deploy_points unset. Throws
// RunSettingsError with START_NUMBER_ERROR (also for a battle time beyond the range of int) or
// MIN_TIME_ERROR.
RunSettings parse_run_fields(const PanelFields& fields, const Selections& selections);

// The folder listings of the three unit kinds, in their sorted order.
struct UnitListings {
  std::vector<std::string> troops;
  std::vector<std::string> heroes;
  std::vector<std::string> spells;
};

struct FileRunSettings {
  RunSettings settings;
  std::string drop_point_warning;  // empty, or the line to log
};

// What Start would hand the engine right after the panel opened on this file: the defaults,
// every name of the listings ticked, the file loaded over them, then Start's checks and the
// drop point read. Throws SettingsFileError or RunSettingsError.
FileRunSettings run_settings_from_file(const std::filesystem::path& config_path,
                                       const UnitListings& listings);

}  // namespace ravelin::settings
