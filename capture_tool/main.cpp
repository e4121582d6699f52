// adb_capture_tool: templates and drop points from the live device screen, for the user's own
// game at the emulator's own resolution.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

#include "capture_tool/command_line.h"
#include "capture_tool/scripted_commands.h"
#include "capture_tool/window/capture_window.h"
#include "gui_adb/panel/background_threads.h"
#include "gui_adb/panel/dialogs.h"
#include "gui_adb/panel/panel_style.h"
#include "gui_adb/run_control/run_environment.h"
#include "platform/process.h"

namespace {

// Maps the parsed command to the window's opening mode. Only a template cut carries a name and
// subfolder; kinds other than points and template cut open the list.
ravelin::capture::WindowMode window_mode(const ravelin::capture::ToolCommand& command) {
  using ravelin::capture::CommandKind;
  using Kind = ravelin::capture::WindowMode::Kind;
  if (command.kind == CommandKind::points) return {Kind::points, "", ""};
  if (command.kind == CommandKind::template_cut)
    return {Kind::template_cut, command.name, command.subfolder};
  return {Kind::list, "", ""};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ravelin;
  const std::vector<std::string> args(argv + 1, argv + argc);
  capture::ToolCommand command;
  // Command line mistakes have their own try block, so they go to stderr with the usage text and
  // their own status, while later failures print to stdout and return 1.
  try {
    command = capture::parse_command_line(args);
  } catch (const capture::UsageError& e) {
    std::cerr << "❌ " << e.what() << "\n" << capture::USAGE << "\n";
    return capture::USAGE_STATUS;
  }
  try {
    run_control::RunEnvironment environment;
    environment.server = command.server;
    // A folder given on the command line wins over the program's own. The run context and the
    // tool's dependencies both take this one value, so they work on the same folder.
    environment.program_folder =
        command.folder.empty() ? platform::program_folder() : command.folder;
    const run_control::RunContext context(environment);
    const capture::ToolDeps deps{environment.program_folder, context.bridge_factory()};
    // Scripted commands return before QApplication is built, so they need no display.
    if (!command.window) return capture::run_command(command, deps, std::cout);

    QApplication app(argc, argv);
    gui::apply_dark_appearance(app);
    int status = 0;
    {
      // The inner scope destroys the window while the application object still exists, and before
      // the background threads are counted.
      capture::CaptureWindow window(deps, window_mode(command), nullptr);
      window.show();
      status = QApplication::exec();
    }
    // A capture from a slow device may still be running: end without running the static
    // destructors under its feet.
    if (gui::background_threads_alive() > 0) {
      // _Exit does not flush C streams, so they are flushed by hand first.
      std::fflush(nullptr);
      std::_Exit(status);
    }
    return status;
  } catch (const std::exception& e) {
    std::cout << "❌ Hata: " << e.what() << "\n";
    return 1;
  }
}
