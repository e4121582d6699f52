#pragma once
// The scripted forms run: each prints the same lines as the window and returns the exit status
// (0 done, 1 refused or failed).
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "adb_bridge/adb_bridge.h"
#include "bot_engine_adb/emulator_control.h"
#include "capture_tool/command_line.h"

namespace ravelin::capture {

struct ToolDeps {
  std::filesystem::path program_folder;
  BridgeFactory make_bridge;  // the device found as Ravelin finds it, from the serial
};

// The serial of the settings file, or Ravelin's default when it has none or cannot be used.
std::string configured_serial(const std::filesystem::path& program_folder);

int run_command(const ToolCommand& command, const ToolDeps& deps, std::ostream& out);

}  // namespace ravelin::capture
