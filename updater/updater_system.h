#pragma once
// What the updater needs from the world besides files: time, the process list, starting a
// program. Tests swap in their own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ravelin_updater {

struct UpdaterSystem {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
  // Whether a process of this executable file name runs; no value when that cannot be told.
  std::function<std::optional<bool>(const std::string& image_name)> is_running;
  // Starts the program detached with no arguments; throws std::exception on failure.
  std::function<void(const std::filesystem::path& program,
                     const std::filesystem::path& working_folder)>
      start;
};

UpdaterSystem real_updater_system();

}  // namespace ravelin_updater
