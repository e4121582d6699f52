/*
 * Turns field texts and ticks into the typed settings of one run, refusing bad input with
 * RunSettingsError. run_settings_from_file builds default fields and fully ticked selections, lays
 * the file over them and passes both through parse_run_fields, so a run from the file meets the
 * same checks as the panel's fields. Drop points are added last, from the same loaded object.
 */
#include "gui_adb/settings/run_settings.h"

#include <limits>

#include "gui_adb/settings/number_field.h"
#include "gui_adb/settings/stored_settings.h"
#include "platform/plain_text.h"

namespace ravelin::settings {
namespace {

std::int64_t start_number(std::optional<std::int64_t> value) {
  if (!value) throw RunSettingsError(std::string(START_NUMBER_ERROR));
  return *value;
}

// The range is checked before the cast: 3000000000 fits 64 bits but not a 32-bit int, and
// narrowing would silently change it.
int required_seconds(std::optional<std::int64_t> value) {
  const std::int64_t seconds = start_number(value);
  if (seconds < std::numeric_limits<int>::min() || seconds > std::numeric_limits<int>::max()) {
    throw RunSettingsError(std::string(START_NUMBER_ERROR));
  }
  return static_cast<int>(seconds);
}

}  // namespace

RunSettings parse_run_fields(const PanelFields& fields, const Selections& selections) {
  RunSettings run;
  // All six are parsed before the times are compared: a bad number wins over a bad range.
  run.gold_threshold = start_number(parse_threshold_field(fields.gold));
  run.elixir_threshold = start_number(parse_threshold_field(fields.elixir));
  run.dark_threshold = start_number(parse_threshold_field(fields.dark));
  run.min_battle_time = required_seconds(parse_field_integer(fields.min_time));
  run.max_battle_time = required_seconds(parse_field_integer(fields.max_time));
  run.repeat_count = start_number(parse_field_integer(fields.repeat));
  run.serial = std::string(trim(fields.serial));
  // Equal times are refused too: 30 and 30 fail, 30 and 31 pass.
  if (run.min_battle_time >= run.max_battle_time) {
    throw RunSettingsError(std::string(MIN_TIME_ERROR));
  }
  run.selected_troops = selected(selections.troops);
  run.selected_heroes = selected(selections.heroes);
  run.selected_spells = selected(selections.spells);
  run.wall_upgrade_enabled = fields.wall_upgrade_enabled;
  // Parsed after the time check, so with times 40 and 30 and a bad interval the user sees
  // MIN_TIME_ERROR first.
  run.wall_upgrade_interval = start_number(parse_interval_field(fields.wall_upgrade_interval));
  return run;
}

FileRunSettings run_settings_from_file(const std::filesystem::path& config_path,
                                       const UnitListings& listings) {
  PanelFields fields;
  Selections selections;
  // The names must be in the maps before the file is applied, since a stored selection only
  // changes names already there.
  add_all_ticked(selections.troops, listings.troops);
  add_all_ticked(selections.heroes, listings.heroes);
  add_all_ticked(selections.spells, listings.spells);

  const auto contents = load_settings_file(config_path);
  if (contents) apply_stored_settings(contents->stored, fields, selections);

  FileRunSettings result;
  result.settings = parse_run_fields(fields, selections);
  // Without a file the default fields stand and deploy_points stays unset.
  if (contents) {
    DropPointRead drop_points = drop_points_of(contents->object);
    result.settings.deploy_points = std::move(drop_points.points);
    result.drop_point_warning = std::move(drop_points.warning);
  }
  return result;
}

}  // namespace ravelin::settings
