#pragma once
// How recovery reaches the emulator process and builds bridges: the real player and ADB server
// by default, fakes in tests.
#include <functional>
#include <memory>
#include <string>

#include "adb_bridge/adb_bridge.h"
#include "adb_bridge/emulator.h"

namespace ravelin {

struct EmulatorControl {
  std::function<bool()> is_running = [] { return is_bluestacks_running(); };
  // Launches the player and returns at once; throws when it cannot be launched.
  std::function<void()> start = [] { start_bluestacks(); };
};

// A connected bridge for a serial; throws when no device answers.
using BridgeFactory = std::function<std::unique_ptr<AdbBridge>(const std::string& serial)>;

}  // namespace ravelin
