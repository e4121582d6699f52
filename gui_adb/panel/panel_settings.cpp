// The settings file from the panel's side: its fields in, its fields out.
#include <QCheckBox>
#include <QLineEdit>

#include "gui_adb/panel/ravelin_adb_gui.h"
#include "gui_adb/settings/settings_file.h"
#include "gui_adb/settings/stored_settings.h"

namespace ravelin::gui {
namespace {

std::string text_of(const QLineEdit* field) { return field->text().toStdString(); }

// Equal text is left alone because setText would clear the field's undo history and move the
// cursor to the end.
void show_text(QLineEdit* field, const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (field->text() != value) field->setText(value);
}

}  // namespace

// The texts are taken exactly as typed, without parsing; a bad number comes up in save_config as a
// NumberFieldError.
settings::PanelFields RavelinAdbGUI::current_fields() const {
  settings::PanelFields fields;
  fields.serial = text_of(serial);
  fields.gold = text_of(gold);
  fields.elixir = text_of(elixir);
  fields.dark = text_of(dark);
  fields.min_time = text_of(min_time);
  fields.max_time = text_of(max_time);
  fields.repeat = text_of(repeat);
  fields.wall_upgrade_enabled = wall_upgrade_enabled_var->isChecked();
  fields.wall_upgrade_interval = text_of(wall_upgrade_interval);
  return fields;
}

// The counterpart of current_fields: a field added to one must be added to the other, or loading
// would not bring it to the screen.
void RavelinAdbGUI::_show_fields(const settings::PanelFields& fields) {
  show_text(serial, fields.serial);
  show_text(gold, fields.gold);
  show_text(elixir, fields.elixir);
  show_text(dark, fields.dark);
  show_text(min_time, fields.min_time);
  show_text(max_time, fields.max_time);
  show_text(repeat, fields.repeat);
  wall_upgrade_enabled_var->setChecked(fields.wall_upgrade_enabled);
  show_text(wall_upgrade_interval, fields.wall_upgrade_interval);
}

void RavelinAdbGUI::save_config() {
  try {
    // The fields and the unit selections go out in one call. Either handler below returns early,
    // so the success line is logged only when this call has not thrown.
    settings::save_settings(CONFIG_PATH, current_fields(), unit_selections);
  } catch (const settings::NumberFieldError& error) {
    deps_.dialogs->show_error(std::string(settings::ERROR_TITLE), error.what());
    return;
  } catch (const settings::SettingsFileError& error) {
    // The file stays as it is: it may hold drop points that only the capture tool can redo.
    deps_.dialogs->show_error(std::string(settings::ERROR_TITLE),
                              error.what() + std::string("\nAyarlar kaydedilmedi."));
    return;
  }
  log("✅ Ayarlar kaydedildi!");
}

void RavelinAdbGUI::load_config() {
  std::optional<settings::SettingsFileContents> contents;
  try {
    contents = settings::load_settings_file(CONFIG_PATH);
  } catch (const settings::SettingsFileError& error) {
    // Checked as a whole before anything is applied, so no field has changed.
    deps_.dialogs->show_error(std::string(settings::ERROR_TITLE),
                              error.what() + std::string("\nAyarlar yüklenmedi."));
    return;
  }
  // Without contents the fields and selections stay as they are, and neither an error nor a
  // success line appears.
  if (!contents) return;

  // Starts from what is on screen, so any field that the stored settings do not touch keeps its
  // present text. The selections are updated in place, the fields only in this copy until
  // _show_fields writes them back.
  settings::PanelFields fields = current_fields();
  settings::apply_stored_settings(contents->stored, fields, unit_selections);
  _show_fields(fields);
  // The selections may have changed without a popup to trigger the rebuild, so the three summaries
  // are redrawn here, after the new values are in.
  _update_summary(troop_vars, troop_summary);
  _update_summary(hero_vars, hero_summary);
  _update_summary(spell_vars, spell_summary);
  log("📂 Ayarlar yüklendi!");
}

}  // namespace ravelin::gui
