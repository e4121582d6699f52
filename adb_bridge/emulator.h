#pragma once
// Finding and launching the BlueStacks player on this PC.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ravelin {

inline constexpr const char* BLUESTACKS_EXE = "C:\\Program Files\\BlueStacks_nxt\\HD-Player.exe";
inline constexpr const char* BLUESTACKS_INSTANCE = "Pie64";
inline constexpr const char* BLUESTACKS_PROCESS_NAME = "HD-Player.exe";
inline constexpr const char* BLUESTACKS_WORKING_DIR = "C:\\Program Files\\BlueStacks_nxt";

// The launch command and the process name, after the environment overrides
// RAVELIN_EMULATOR_EXE, RAVELIN_EMULATOR_ARGS (blank-separated) and RAVELIN_EMULATOR_PROCESS.
struct EmulatorCommand {
  std::string exe;
  std::vector<std::string> args;
  std::string working_dir;
  std::string process_name;
};
EmulatorCommand emulator_command();

// Whether the player runs; any trouble reading the process list counts as running.
bool is_bluestacks_running();
// Launches the player detached and returns at once; a failed launch throws.
void start_bluestacks();

// The same two with the process services passed in (tests; the plain forms use platform/).
using ProcessCheck =
    std::function<bool(const std::string& image_name, std::chrono::milliseconds timeout)>;
using ProcessLauncher =
    std::function<void(const std::filesystem::path& exe, const std::vector<std::string>& args,
                       const std::filesystem::path& working_dir)>;
bool is_bluestacks_running(const ProcessCheck& check);
void start_bluestacks(const ProcessLauncher& launch);

}  // namespace ravelin
