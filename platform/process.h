#pragma once
// The few operating-system process services Ravelin needs, one header for every platform.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ravelin::platform {

// Whether a process whose executable image name is `image_name` runs (compared without regard
// to case). Windows asks `tasklist /FI "IMAGENAME eq {name}"`; POSIX reads the process table.
// Throws std::runtime_error when the list cannot be read in `timeout`.
bool is_process_running(const std::string& image_name, std::chrono::milliseconds timeout);

// Starts `exe` with `args` (an argument vector, never through a shell) in `working_dir` and
// returns at once: no waiting, no inherited standard streams, a process group (Windows) or
// session (POSIX) of its own. Throws std::runtime_error when the program cannot be started.
void launch_detached(const std::filesystem::path& exe, const std::vector<std::string>& args,
                     const std::filesystem::path& working_dir);

// The folder holding the running executable.
std::filesystem::path program_folder();

// `base` with the platform's executable suffix: "Ravelin.exe" on Windows, "Ravelin" elsewhere.
std::string executable_name(const std::string& base);

}  // namespace ravelin::platform
