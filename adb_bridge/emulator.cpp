#include "adb_bridge/emulator.h"

#include <cstdlib>

#include "platform/process.h"

namespace ravelin {
namespace {

constexpr std::chrono::milliseconds PROCESS_LIST_LIMIT{10'000};

// Unset and empty alike mean "not overridden".
const char* env_override(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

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

}  // namespace

EmulatorCommand emulator_command() {
  EmulatorCommand command{BLUESTACKS_EXE,
                          {"--instance", BLUESTACKS_INSTANCE},
                          BLUESTACKS_WORKING_DIR,
                          BLUESTACKS_PROCESS_NAME};
  if (const char* exe = env_override("RAVELIN_EMULATOR_EXE")) {
    command.exe = exe;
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
