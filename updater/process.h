#pragma once
// The few process services of the updater: is a program still running, start one detached.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ravelin_updater {

// Whether a process with this executable file name (e.g. "Ravelin.exe") is in the process
// list, compared without regard to case. No value when the list cannot be read.
std::optional<bool> image_running(const std::string& image_name);

#ifdef _WIN32
// How long tasklist.exe may take: a hung one is ended, and its answer counts as missing.
inline constexpr std::chrono::milliseconds TASKLIST_TIME_LIMIT{10'000};
// image_running with its own limit on the tasklist query; the one above uses the constant.
std::optional<bool> image_running(const std::string& image_name,
                                  std::chrono::milliseconds tasklist_limit);
#endif

// Starts the program with no arguments in working_folder, without waiting for it, in a
// session / process group of its own. Throws std::runtime_error when it cannot be started.
void start_detached(const std::filesystem::path& program,
                    const std::filesystem::path& working_folder);

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

// Makes the console show the UTF-8 lines the updater writes.
void use_utf8_console();

}  // namespace ravelin_updater
