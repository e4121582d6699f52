#pragma once
// Ravelin's start-up: the program folder, the dark appearance, the update check, then the
// control panel until its window is closed.
#include <filesystem>
#include <functional>

namespace ravelin::update {

struct StartupSteps {
  // Before any window exists, so the check's hidden window and the panel are both dark.
  std::function<void()> apply_dark_appearance;
  // True when the updater has taken over. Empty: the build's check with Qt's dialogs.
  std::function<bool(const std::filesystem::path& program_folder)> check_for_update;
  // Builds the control panel and runs its event loop until the window is closed.
  std::function<void(const std::filesystem::path& program_folder)> run_panel;
};

// The program's exit status: 0 after the hand-over to the updater (no panel is built) and
// after the panel's window has closed.
int run_startup(const StartupSteps& steps);

// The build's update check (server and key of the build, system certificate store) with the
// Qt message boxes. A QApplication must exist.
bool check_for_update_at_startup(const std::filesystem::path& program_folder);

}  // namespace ravelin::update
