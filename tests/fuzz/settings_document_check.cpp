// The settings file: read, saved with the panel's keys, read and saved again. Keys of other
// tools survive with their values (big integers too), and the second save writes the same bytes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "gui_adb/settings/json_document.h"
#include "gui_adb/settings/number_field.h"
#include "gui_adb/settings/panel_fields.h"
#include "gui_adb/settings/settings_file.h"
#include "gui_adb/settings/stored_settings.h"
#include "platform/plain_text.h"
#include "tests/fuzz/promise.h"

namespace ravelin::fuzz {
namespace {

using settings::Json;

const std::set<std::string, std::less<>> OWNED_KEYS = {
    "serial",          "thresholds",           "battle_time",
    "repeat",          "selected_troops",      "selected_heroes",
    "selected_spells", "wall_upgrade_enabled", "wall_upgrade_interval"};

bool holds_non_finite(const Json& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const Json& element : value)
      if (holds_non_finite(element)) return true;
  }
  return false;
}

// Structural equality in which numbers compare by type and value and raw numbers by their text.
bool same(const Json& a, const Json& b) {
  // "-0" reads as a signed zero and "0" as an unsigned one: the same integer.
  if (a.is_number_integer() && b.is_number_integer()) return a == b;
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto ib = b.begin();
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !same(ia.value(), ib.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same(a[i], b[i])) return false;
    return true;
  }
  if (a.is_binary()) return settings::raw_number_text(a) == settings::raw_number_text(b);
  return a == b;
}

void require_file_form(const std::string& text, std::string_view line_end) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    require(byte < 0x80, "written settings hold a byte beyond ASCII");
    require(byte >= 0x20 || c == '\n' || c == '\r', "written settings hold a control byte");
  }
  require(!text.ends_with('\n') && !text.ends_with('\r'), "a line end after the closing brace");
  if (line_end == "\r\n") {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') require(i > 0 && text[i - 1] == '\r', "a bare LF in a CR LF file");
      if (text[i] == '\r') require(i + 1 < text.size() && text[i + 1] == '\n', "a bare CR");
    }
  } else {
    require(text.find('\r') == std::string::npos, "a CR in an LF file");
  }
}

// Loading fills the panel; saving right after puts the same values back.
void check_load_then_save(const Json& object) {
  const std::filesystem::path path = "config_adb.json";
  settings::StoredSettings stored;
  try {
    stored = settings::read_stored_settings(object, path);
  } catch (const settings::SettingsFileError&) {
    return;  // a panel key of the wrong type: refused with a message, nothing written
  }
  settings::PanelFields fields;
  settings::Selections selections;
  for (const auto* names :
       {&stored.selected_troops, &stored.selected_heroes, &stored.selected_spells}) {
    if (!*names) continue;
    settings::SelectionMap& map = names == &stored.selected_troops   ? selections.troops
                                  : names == &stored.selected_heroes ? selections.heroes
                                                                     : selections.spells;
    for (const std::string& name : **names) map.add(name, false);
  }
  settings::apply_stored_settings(stored, fields, selections);

  Json saved;
  try {
    saved = settings::saved_settings_object(object, fields, selections);
  } catch (const settings::NumberFieldError&) {
    broken("values just loaded from the file do not save again");
  }
  const settings::StoredSettings again = settings::read_stored_settings(saved, path);
  require(again.serial == trim(stored.serial.value_or(fields.serial)),
          "serial changed between load and save");
  if (stored.thresholds) {
    require(again.thresholds->gold == stored.thresholds->gold &&
                again.thresholds->elixir == stored.thresholds->elixir &&
                again.thresholds->dark == stored.thresholds->dark,
            "thresholds changed between load and save");
  }
  if (stored.battle_time) {
    require(again.battle_time->min == stored.battle_time->min &&
                again.battle_time->max == stored.battle_time->max,
            "battle time changed between load and save");
  }
  if (stored.repeat) require(again.repeat == stored.repeat, "repeat changed");
  if (stored.wall_upgrade_interval)
    require(again.wall_upgrade_interval == stored.wall_upgrade_interval, "interval changed");
  if (stored.wall_upgrade_enabled)
    require(again.wall_upgrade_enabled == stored.wall_upgrade_enabled, "wall switch changed");
  // Every stored name has a template here, so each comes back once, in its first place.
  const std::pair<const std::optional<std::vector<std::string>>*,
                  const std::optional<std::vector<std::string>>*>
      selections_pairs[] = {{&stored.selected_troops, &again.selected_troops},
                            {&stored.selected_heroes, &again.selected_heroes},
                            {&stored.selected_spells, &again.selected_spells}};
  for (const auto& [before, after] : selections_pairs) {
    if (!*before) continue;
    std::vector<std::string> unique;
    for (const std::string& name : **before)
      if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
    require(**after == unique, "a selection changed between load and save");
  }
}

}  // namespace

void check_settings_document(Input input) {
  const std::string_view line_end = !input.empty() && (input.back() & 1) ? "\r\n" : "\n";
  Json document;
  try {
    document = settings::parse_json_text(as_text(input));
  } catch (const settings::JsonSyntaxError&) {
    return;
  }

  // Any document: writing what was read and reading it back gives the same tree and bytes.
  std::string first;
  try {
    first = settings::write_python_json(document, line_end);
  } catch (const std::invalid_argument&) {
    require(holds_non_finite(document), "a document read from text cannot be written");
    return;
  }
  require_file_form(first, line_end);
  const Json reread = settings::parse_json_text(first);
  require(same(reread, document), "the written document reads back as another one");
  require(settings::write_python_json(reread, line_end) == first,
          "writing the read-back document gives other bytes");

  if (!document.is_object()) return;

  // The panel's save: foreign keys kept in place with their values, panel keys appended.
  const settings::PanelFields fields;
  const settings::Selections selections;
  const Json saved = settings::saved_settings_object(document, fields, selections);
  const std::string saved_text = settings::write_python_json(saved, line_end);
  require_file_form(saved_text, line_end);
  const Json loaded = settings::parse_json_text(saved_text);
  auto in_saved = loaded.begin();
  for (auto it = document.begin(); it != document.end(); ++it, ++in_saved) {
    require(in_saved != loaded.end() && in_saved.key() == it.key(),
            "a key of the file lost its place in the saved file");
    if (OWNED_KEYS.find(it.key()) == OWNED_KEYS.end())
      require(same(in_saved.value(), it.value()), "a foreign key's value changed on save");
  }
  for (const std::string& key : OWNED_KEYS)
    require(loaded.contains(key), "the saved file lacks a panel key");
  const Json resaved = settings::saved_settings_object(loaded, fields, selections);
  require(settings::write_python_json(resaved, line_end) == saved_text,
          "a second load and save writes other bytes");

  check_load_then_save(document);
}

}  // namespace ravelin::fuzz
