/*
 * Runs the start-up steps in a fixed order and stops before the panel if the update check returns
 * true. The first two steps may be empty, but run_panel must be set, as it is called untested.
 */
#include "gui_adb/update/startup.h"

#include "gui_adb/update/build_settings.h"
#include "gui_adb/update/qt_update_dialogs.h"
#include "platform/process.h"

namespace ravelin::update {

bool check_for_update_at_startup(const std::filesystem::path& program_folder) {
  return check_for_update(built_in_update_config(program_folder), open_qt_update_dialogs);
}

int run_startup(const StartupSteps& steps) {
  const std::filesystem::path folder = platform::program_folder();
  if (steps.apply_dark_appearance) steps.apply_dark_appearance();
  const auto check = steps.check_for_update ? steps.check_for_update : check_for_update_at_startup;
  if (check(folder)) return 0;
  steps.run_panel(folder);
  return 0;
}

}  // namespace ravelin::update
