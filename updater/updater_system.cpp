/*
 * Connects UpdaterSystem to the real clock, sleep and process services; steady_clock keeps
 * deadlines unaffected by changes of the system time.
 */
#include "updater/updater_system.h"

#include <thread>

#include "updater/process.h"

namespace ravelin_updater {

UpdaterSystem real_updater_system() {
  return UpdaterSystem{
      [] { return std::chrono::steady_clock::now(); },
      [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
      image_running,
      start_detached,
  };
}

}  // namespace ravelin_updater
