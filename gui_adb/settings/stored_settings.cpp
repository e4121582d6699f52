/*
 * Turns the settings object into typed optionals, stopping at the first value of the wrong type.
 * load_settings_file gets the object from read_settings_object, and read_stored_settings then
 * looks up one key after another through an OwnedKeyReader, whose checks throw SettingsFileError
 * with the file's path. An absent top-level key leaves its optional unset, while an absent member
 * of a nested object is an error. The whole object is returned beside the typed values, so keys
 * that are not read here, such as KEY_DEPLOY_POINTS, stay available to the caller.
 */
#include "gui_adb/settings/stored_settings.h"

#include <limits>

#include <fmt/format.h>

#include "gui_adb/settings/settings_file.h"

namespace ravelin::settings {
namespace {

// Typed access to one settings object. It holds references to the object and the path, so both
// must outlive the reader; read_stored_settings keeps it as a local for that reason.
class OwnedKeyReader {
 public:
  OwnedKeyReader(const Json& object, const std::filesystem::path& path)
      : object_(object), path_(path) {}

  // Null stands for an absent key. A key that is present with a JSON null is still found, and then
  // fails its type check.
  const Json* find(std::string_view key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  // Accepts whole numbers that fit a signed 64-bit integer. The name goes into the message as
  // given, so callers add the quotes themselves.
  std::int64_t integer(const Json& value, const std::string& name) const {
    if (value.is_number_integer()) {
      // Without this check the conversion below would not keep the value: 9223372036854775807
      // passes, 9223372036854775808 is refused as too large.
      if (value.is_number_unsigned() &&
          value.get<std::uint64_t>() >
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        fail(fmt::format("{} çok büyük bir sayı", name));
      }
      return value.get<std::int64_t>();
    }
    // A number for which raw_number_text gives a result is reported as too large, not as the wrong
    // type.
    if (raw_number_text(value)) fail(fmt::format("{} çok büyük bir sayı", name));
    fail(fmt::format("{} bir tam sayı olmalı", name));
  }

  std::string text(const Json& value, const std::string& name) const {
    if (!value.is_string()) fail(fmt::format("{} bir metin olmalı", name));
    return value.get<std::string>();
  }

  bool truth(const Json& value, const std::string& name) const {
    if (!value.is_boolean()) fail(fmt::format("{} true ya da false olmalı", name));
    return value.get<bool>();
  }

  // An empty array gives an empty list, which differs from the unset optional of an absent key.
  // Order and duplicates are kept, and one element that is not a string rejects the whole list.
  std::vector<std::string> names(const Json& value, const std::string& name) const {
    const std::string problem = fmt::format("{} bir metin listesi olmalı", name);
    if (!value.is_array()) fail(problem);
    std::vector<std::string> result;
    for (const Json& element : value) {
      if (!element.is_string()) fail(problem);
      result.push_back(element.get<std::string>());
    }
    return result;
  }

  // A member of a nested object such as "thresholds": present and an integer.
  std::int64_t member_integer(const Json& parent, std::string_view parent_key,
                              std::string_view member) const {
    const auto it = parent.find(member);
    if (it == parent.end()) fail(fmt::format("\"{}\" içinde \"{}\" yok", parent_key, member));
    return integer(*it, fmt::format("\"{}\" içindeki \"{}\"", parent_key, member));
  }

  // Returns the same reference after checking it, so nothing is copied.
  const Json& nested_object(const Json& value, std::string_view key) const {
    if (!value.is_object()) fail(fmt::format("\"{}\" bir JSON nesnesi olmalı", key));
    return value;
  }

  // The [[noreturn]] lets integer() end in a call to this without a return statement.
  [[noreturn]] void fail(const std::string& problem) const {
    throw SettingsFileError(path_, problem);
  }

 private:
  const Json& object_;
  const std::filesystem::path& path_;
};

std::string quoted(std::string_view key) { return fmt::format("\"{}\"", key); }

}  // namespace

StoredSettings read_stored_settings(const Json& object, const std::filesystem::path& path) {
  const OwnedKeyReader reader(object, path);
  StoredSettings stored;
  if (const Json* value = reader.find(KEY_SERIAL)) {
    stored.serial = reader.text(*value, quoted(KEY_SERIAL));
  }
  if (const Json* value = reader.find(KEY_THRESHOLDS)) {
    const Json& thresholds = reader.nested_object(*value, KEY_THRESHOLDS);
    // Braced initializers run from left to right, so when both "gold" and "dark" are missing, the
    // message names "gold".
    stored.thresholds = StoredThresholds{
        reader.member_integer(thresholds, KEY_THRESHOLDS, "gold"),
        reader.member_integer(thresholds, KEY_THRESHOLDS, "elixir"),
        reader.member_integer(thresholds, KEY_THRESHOLDS, "dark"),
    };
  }
  if (const Json* value = reader.find(KEY_BATTLE_TIME)) {
    const Json& battle_time = reader.nested_object(*value, KEY_BATTLE_TIME);
    stored.battle_time = StoredBattleTime{
        reader.member_integer(battle_time, KEY_BATTLE_TIME, "min"),
        reader.member_integer(battle_time, KEY_BATTLE_TIME, "max"),
    };
  }
  if (const Json* value = reader.find(KEY_REPEAT)) {
    stored.repeat = reader.integer(*value, quoted(KEY_REPEAT));
  }
  if (const Json* value = reader.find(KEY_SELECTED_TROOPS)) {
    stored.selected_troops = reader.names(*value, quoted(KEY_SELECTED_TROOPS));
  }
  if (const Json* value = reader.find(KEY_SELECTED_HEROES)) {
    stored.selected_heroes = reader.names(*value, quoted(KEY_SELECTED_HEROES));
  }
  if (const Json* value = reader.find(KEY_SELECTED_SPELLS)) {
    stored.selected_spells = reader.names(*value, quoted(KEY_SELECTED_SPELLS));
  }
  if (const Json* value = reader.find(KEY_WALL_UPGRADE_ENABLED)) {
    stored.wall_upgrade_enabled = reader.truth(*value, quoted(KEY_WALL_UPGRADE_ENABLED));
  }
  if (const Json* value = reader.find(KEY_WALL_UPGRADE_INTERVAL)) {
    stored.wall_upgrade_interval = reader.integer(*value, quoted(KEY_WALL_UPGRADE_INTERVAL));
  }
  return stored;
}

std::optional<SettingsFileContents> load_settings_file(const std::filesystem::path& path) {
  std::optional<Json> object = read_settings_object(path);
  if (!object) return std::nullopt;
  // Must come before the object is moved from below. The strings are copied out of it, so the move
  // does not affect them.
  StoredSettings stored = read_stored_settings(*object, path);
  return SettingsFileContents{std::move(*object), std::move(stored)};
}

}  // namespace ravelin::settings
