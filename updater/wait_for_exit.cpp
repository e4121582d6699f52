/*
 * Polls the process list until the program is gone, the list is unreadable or the deadline passes,
 * taking time only from system.
 */
#include "updater/wait_for_exit.h"

#include "updater/utf8_path.h"

namespace ravelin_updater {

void wait_for_exit(const std::filesystem::path& exe_path, std::chrono::milliseconds timeout,
                   const UpdaterSystem& system) {
  const std::string image_name = path_utf8(exe_path.filename());
  const auto deadline = system.now() + timeout;
  // With 15 s and 500 ms, instant queries run at 0 to 14.5 s, 30 in all.
  while (system.now() < deadline) {
    const std::optional<bool> running = system.is_running(image_name);
    if (!running || !*running) return;
    system.sleep(WAIT_POLL_INTERVAL);
  }
}

void wait_for_exit(const std::filesystem::path& exe_path, std::chrono::milliseconds timeout) {
  wait_for_exit(exe_path, timeout, real_updater_system());
}

}  // namespace ravelin_updater
