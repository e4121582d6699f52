#pragma once
// The panel's settings as the user sees them, without any widget: the texts of the fields, the
// check box and the three selections. Loading fills them from the file, saving writes them
// back; the window and the command-line tools share these rules.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui_adb/settings/json_document.h"
#include "gui_adb/settings/selection_map.h"
#include "gui_adb/settings/stored_settings.h"

namespace ravelin::settings {

inline constexpr std::string_view ERROR_TITLE = "Hata";
inline constexpr std::string_view SAVE_NUMBER_ERROR =
    "Lütfen tüm sayısal alanlara geçerli bir sayı girin!";

// Texts of the fields, with the defaults that the window shows at start-up.
struct PanelFields {
  std::string serial = "127.0.0.1:5555";
  std::string gold = "1000000";
  std::string elixir = "1000000";
  std::string dark = "0";
  std::string min_time = "30";
  std::string max_time = "40";
  std::string repeat = "10";
  bool wall_upgrade_enabled = false;
  std::string wall_upgrade_interval = "10";
};

struct Selections {
  SelectionMap troops;
  SelectionMap heroes;
  SelectionMap spells;
};

// Loading: every stored key replaces its field's text (integers in plain decimal) or its
// selection's ticks; absent keys leave things as they are.
void apply_stored_settings(const StoredSettings& stored, PanelFields& fields,
                           Selections& selections);

// A numeric field that does not parse while saving; what() is the error box's text.
class NumberFieldError : public std::runtime_error {
 public:
  NumberFieldError() : std::runtime_error(std::string(SAVE_NUMBER_ERROR)) {}
};

// `existing` with the owned keys set from the fields: places of keys already there kept, new
// keys appended in the file's order, "thresholds" and "battle_time" replaced whole, every other
// key left alone. Throws NumberFieldError.
Json saved_settings_object(Json existing, const PanelFields& fields, const Selections& selections);

// The whole save: read and check the file (a missing one gives an empty object), set the owned
// keys, write it back. Throws SettingsFileError or NumberFieldError; nothing is written then.
void save_settings(const std::filesystem::path& path, const PanelFields& fields,
                   const Selections& selections);

}  // namespace ravelin::settings
