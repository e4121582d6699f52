/*
 * Works out which BlueStacks player to launch, which ADB port its configuration names and whether
 * it already runs. Folders come from the registry with fixed defaults behind them, and environment
 * variables are laid over the result when the command is built. Nothing is kept between calls, so
 * the process check, the launch and the location line each read these sources anew. Trouble with
 * the configuration file yields no port and trouble with the process list counts as running, while
 * a failed launch reaches the caller.
 */
#include "adb_bridge/emulator.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/plain_text.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace ravelin {
namespace {

constexpr std::chrono::milliseconds PROCESS_LIST_LIMIT{10'000};

// Unset and empty alike mean "not overridden".
const char* env_override(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Runs of blanks yield no empty words, and text of blanks alone yields an empty list. Quotes have
// no meaning here: --name "a b" becomes three words, so an argument that contains a blank cannot
// be passed this way.
std::vector<std::string> split_blanks(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Our text is UTF-8 on every platform; a path built from a plain string would read it in the
// ANSI code page on Windows.
std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A Windows folder without the separators an installer may leave at its end.
std::string without_trailing_separators(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace

// The two folders are decided independently: a value that is absent or blank leaves that folder at
// its default and its flag false, whatever the other one does. An empty `read` function gives both
// defaults.
EmulatorFolders emulator_folders(const RegistryValue& read) {
  EmulatorFolders folders{BLUESTACKS_WORKING_DIR, false, BLUESTACKS_DATA_DIR, false};
  if (!read) return folders;
  if (auto install = read(BLUESTACKS_INSTALL_VALUE); install && !trim(*install).empty()) {
    folders.install_dir = without_trailing_separators(std::string(trim(*install)));
    folders.install_from_registry = true;
  }
  if (auto data = read(BLUESTACKS_DATA_VALUE); data && !trim(*data).empty()) {
    folders.data_dir = without_trailing_separators(std::string(trim(*data)));
    folders.data_from_registry = true;
  }
  return folders;
}

EmulatorFolders emulator_folders() {
  return emulator_folders([](const std::string& value) {
    return platform::machine_registry_text(BLUESTACKS_REGISTRY_KEY, value);
  });
}

std::string emulator_location_line() {
  // The path is taken from emulator_command, so the line names the same file that start_bluestacks
  // launches.
  if (env_override("RAVELIN_EMULATOR_EXE"))
    return "📁 Emülatör: " + emulator_command().exe + " (RAVELIN_EMULATOR_EXE)";
  const EmulatorFolders folders = emulator_folders();
  return "📁 BlueStacks klasörü: " + folders.install_dir +
         (folders.install_from_registry ? " (kayıt defterinden)" : " (varsayılan)");
}

// The first line with the key decides: a malformed value there ends the search with none, even if
// a later line repeats the key.
std::optional<int> adb_port_from_conf(std::string_view text, std::string_view instance) {
  const std::string key = "bst.instance." + std::string(instance) + ".status.adb_port";
  for (std::string_view line : split_lines(text)) {
    const auto equals = line.find('=');
    // The whole key must match, so the line of an instance named Pie64_1 is not taken for that of
    // Pie64.
    if (equals == std::string_view::npos || trim(line.substr(0, equals)) != key) continue;
    std::string_view value = trim(line.substr(equals + 1));
    // Three characters are the least that can hold two quotes and one digit.
    if (value.size() < 3 || value.front() != '"' || value.back() != '"') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    // Five digits are enough for 65535 and keep the sum below at 99999 or less, so it cannot
    // overflow before the range check.
    if (value.empty() || value.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> bluestacks_conf_path() {
  if (const char* file = env_override(BLUESTACKS_CONF_OVERRIDE)) return path_from_utf8(file);
  // Without a registry there is no folder to derive the file from, and the default Windows path
  // would mean nothing.
  if (!platform::HAS_REGISTRY) return std::nullopt;
  return path_from_utf8(emulator_folders().data_dir) / BLUESTACKS_CONF_FILE;
}

std::optional<int> emulator_adb_port() {
  try {
    const auto file = bluestacks_conf_path();
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return adb_port_from_conf(text);
  } catch (...) {
    // The file only helps to find the device: trouble with it is no error of the connection.
    return std::nullopt;
  }
}

EmulatorCommand emulator_command() { return emulator_command(emulator_folders()); }

EmulatorCommand emulator_command(const EmulatorFolders& folders) {
  // Joined with a literal backslash, so the text is the same on every platform; emulator_folders
  // has already removed a separator at the folder's end.
  EmulatorCommand command{folders.install_dir + "\\" + BLUESTACKS_PLAYER_FILE,
                          {"--instance", BLUESTACKS_INSTANCE},
                          folders.install_dir,
                          BLUESTACKS_PROCESS_NAME};
  if (const char* exe = env_override("RAVELIN_EMULATOR_EXE")) {
    command.exe = exe;
    // The working folder follows the overridden executable; a bare file name has no parent and
    // leaves it empty. The process name does not follow, so a player with another image name also
    // needs RAVELIN_EMULATOR_PROCESS, or is_bluestacks_running looks for the default one.
    command.working_dir = utf8_of(path_from_utf8(exe).parent_path());
  }
  // Set but empty is an explicit empty argument list.
  if (const char* args = std::getenv("RAVELIN_EMULATOR_ARGS")) command.args = split_blanks(args);
  if (const char* process = env_override("RAVELIN_EMULATOR_PROCESS"))
    command.process_name = process;
  return command;
}

bool is_bluestacks_running() { return is_bluestacks_running(platform::is_process_running); }

bool is_bluestacks_running(const ProcessCheck& check) {
  try {
    return check(emulator_command().process_name, PROCESS_LIST_LIMIT);
  } catch (...) {
    // Not knowing must not start a second player: the caller only launches when this is false.
    return true;
  }
}

void start_bluestacks() { start_bluestacks(platform::launch_detached); }

void start_bluestacks(const ProcessLauncher& launch) {
  const EmulatorCommand command = emulator_command();
  launch(path_from_utf8(command.exe), command.args, path_from_utf8(command.working_dir));
}

}  // namespace ravelin
