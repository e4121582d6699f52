#pragma once
// Finding and launching the BlueStacks player on this PC.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

inline constexpr const char* BLUESTACKS_EXE = "C:\\Program Files\\BlueStacks_nxt\\HD-Player.exe";
inline constexpr const char* BLUESTACKS_INSTANCE = "Pie64";
inline constexpr const char* BLUESTACKS_PROCESS_NAME = "HD-Player.exe";
inline constexpr const char* BLUESTACKS_WORKING_DIR = "C:\\Program Files\\BlueStacks_nxt";

inline constexpr const char* BLUESTACKS_PLAYER_FILE = "HD-Player.exe";
inline constexpr const char* BLUESTACKS_REGISTRY_KEY = "SOFTWARE\\BlueStacks_nxt";
inline constexpr const char* BLUESTACKS_INSTALL_VALUE = "InstallDir";
inline constexpr const char* BLUESTACKS_DATA_VALUE = "UserDefinedDir";
inline constexpr const char* BLUESTACKS_DATA_DIR = "C:\\ProgramData\\BlueStacks_nxt";
inline constexpr const char* BLUESTACKS_CONF_FILE = "bluestacks.conf";
// Names the configuration file instead of the data folder's (tests; the only source off
// Windows).
inline constexpr const char* BLUESTACKS_CONF_OVERRIDE = "RAVELIN_BLUESTACKS_CONF";

// Where BlueStacks lives, as its installer recorded it, or the usual folders.
struct EmulatorFolders {
  std::string install_dir;  // holds HD-Player.exe
  bool install_from_registry = false;
  std::string data_dir;  // holds bluestacks.conf
  bool data_from_registry = false;
};
// A value of the BlueStacks registry key, none when absent.
using RegistryValue = std::function<std::optional<std::string>(const std::string& value)>;
EmulatorFolders emulator_folders(const RegistryValue& read);
EmulatorFolders emulator_folders();  // from the machine's registry

// The run's one line saying which player is started and where that came from.
std::string emulator_location_line();

// The ADB port the instance's own configuration names: a line
// `bst.instance.{instance}.status.adb_port="{port}"`; none without such a line or with a value
// that is not a port.
std::optional<int> adb_port_from_conf(std::string_view text,
                                      std::string_view instance = BLUESTACKS_INSTANCE);
// The configuration file: the override, else (Windows) the data folder's; none off Windows
// without the override.
std::optional<std::filesystem::path> bluestacks_conf_path();
// The port from that file; none when it is missing, unreadable or names none. Never throws.
std::optional<int> emulator_adb_port();

// The launch command and the process name, after the environment overrides
// RAVELIN_EMULATOR_EXE, RAVELIN_EMULATOR_ARGS (blank-separated) and RAVELIN_EMULATOR_PROCESS.
struct EmulatorCommand {
  std::string exe;
  std::vector<std::string> args;
  std::string working_dir;
  std::string process_name;
};
EmulatorCommand emulator_command();
// The same for the player in `folders`.
EmulatorCommand emulator_command(const EmulatorFolders& folders);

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
