/*
 * Carries the panel's field texts and ticks to and from the settings file's JSON. On loading,
 * apply_stored_settings lays the stored values over whatever the fields and selections already
 * hold. On saving, save_settings reads the file again, lets saved_settings_object put the owned
 * keys into that object, and writes the result. Values stay text until a save parses them, so bad
 * input surfaces there as NumberFieldError.
 */
#include "gui_adb/settings/panel_fields.h"

#include <cstdint>
#include <optional>

#include "gui_adb/settings/number_field.h"
#include "gui_adb/settings/settings_file.h"
#include "platform/plain_text.h"

namespace ravelin::settings {
namespace {

std::int64_t field_number(std::optional<std::int64_t> value) {
  if (!value) throw NumberFieldError();
  return *value;
}

// With nothing ticked this gives an empty array, not a missing key: loading then unticks every
// name, whereas a missing key would leave the ticks alone.
Json names_array(const SelectionMap& map) {
  Json array = Json::array();
  for (const std::string& name : selected(map)) array.push_back(name);
  return array;
}

}  // namespace

void apply_stored_settings(const StoredSettings& stored, PanelFields& fields,
                           Selections& selections) {
  if (stored.serial) fields.serial = *stored.serial;
  if (stored.thresholds) {
    fields.gold = std::to_string(stored.thresholds->gold);
    fields.elixir = std::to_string(stored.thresholds->elixir);
    fields.dark = std::to_string(stored.thresholds->dark);
  }
  // Both times come from one optional, so they are replaced together or not at all.
  if (stored.battle_time) {
    fields.min_time = std::to_string(stored.battle_time->min);
    fields.max_time = std::to_string(stored.battle_time->max);
  }
  if (stored.repeat) fields.repeat = std::to_string(*stored.repeat);
  if (stored.selected_troops) apply_stored_selection(selections.troops, *stored.selected_troops);
  if (stored.selected_heroes) apply_stored_selection(selections.heroes, *stored.selected_heroes);
  if (stored.selected_spells) apply_stored_selection(selections.spells, *stored.selected_spells);
  if (stored.wall_upgrade_enabled) fields.wall_upgrade_enabled = *stored.wall_upgrade_enabled;
  if (stored.wall_upgrade_interval) {
    fields.wall_upgrade_interval = std::to_string(*stored.wall_upgrade_interval);
  }
}

Json saved_settings_object(Json existing, const PanelFields& fields, const Selections& selections) {
  // Every field is parsed before the object is touched, in the order of the keys.
  const std::string serial(trim(fields.serial));
  // Built apart from `existing`, so a field that fails to parse throws before any key has changed.
  Json thresholds = Json::object();
  thresholds["gold"] = field_number(parse_threshold_field(fields.gold));
  thresholds["elixir"] = field_number(parse_threshold_field(fields.elixir));
  thresholds["dark"] = field_number(parse_threshold_field(fields.dark));
  Json battle_time = Json::object();
  // The order of the two times is not checked here: 50 and 40 are saved as typed, and
  // parse_run_fields refuses them at Start.
  battle_time["min"] = field_number(parse_field_integer(fields.min_time));
  battle_time["max"] = field_number(parse_field_integer(fields.max_time));
  const std::int64_t repeat = field_number(parse_field_integer(fields.repeat));
  // An empty interval field is stored as 10, so the next load shows "10" in it.
  const std::int64_t interval = field_number(parse_interval_field(fields.wall_upgrade_interval));

  existing[std::string(KEY_SERIAL)] = serial;
  existing[std::string(KEY_THRESHOLDS)] = std::move(thresholds);
  existing[std::string(KEY_BATTLE_TIME)] = std::move(battle_time);
  existing[std::string(KEY_REPEAT)] = repeat;
  existing[std::string(KEY_SELECTED_TROOPS)] = names_array(selections.troops);
  existing[std::string(KEY_SELECTED_HEROES)] = names_array(selections.heroes);
  existing[std::string(KEY_SELECTED_SPELLS)] = names_array(selections.spells);
  existing[std::string(KEY_WALL_UPGRADE_ENABLED)] = fields.wall_upgrade_enabled;
  existing[std::string(KEY_WALL_UPGRADE_INTERVAL)] = interval;
  return existing;
}

void save_settings(const std::filesystem::path& path, const PanelFields& fields,
                   const Selections& selections) {
  // Reading afresh keeps keys that the panel does not own, including changes made to them since
  // the last load.
  std::optional<SettingsFileContents> contents = load_settings_file(path);
  Json existing = contents ? std::move(contents->object) : Json::object();
  // The object is complete before write_settings_file is called, so a NumberFieldError leaves the
  // file as it was.
  write_settings_file(path, saved_settings_object(std::move(existing), fields, selections));
}

}  // namespace ravelin::settings
