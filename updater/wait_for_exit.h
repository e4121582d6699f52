#pragma once
#include <chrono>
#include <filesystem>

#include "updater/updater_system.h"

namespace ravelin_updater {

inline constexpr std::chrono::milliseconds WAIT_LIMIT{15'000};
inline constexpr std::chrono::milliseconds WAIT_POLL_INTERVAL{500};

// Waits until no process of exe_path's file name runs, at most `timeout`. Gives up quietly at
// the deadline or when the process list cannot be read; never fails.
void wait_for_exit(const std::filesystem::path& exe_path, std::chrono::milliseconds timeout,
                   const UpdaterSystem& system);
void wait_for_exit(const std::filesystem::path& exe_path,
                   std::chrono::milliseconds timeout = WAIT_LIMIT);

}  // namespace ravelin_updater
