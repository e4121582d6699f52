#pragma once
// The first connection of a bot run, which launches the emulator and waits for it when no
// device answers. The engine's own recovery methods are in ravelin_adb.h.
#include <memory>
#include <string>

#include "bot_engine_adb/emulator_control.h"
#include "bot_engine_adb/ravelin_adb.h"
#include "platform/clock.h"

namespace ravelin {

inline constexpr const char* BOOT_TIMEOUT_MESSAGE =
    "BlueStacks/ADB belirlenen sürede hazır olmadı.";

struct RecoveryDeps {
  BridgeFactory make_bridge;  // empty: a bridge through the ADB server at 127.0.0.1:5037
  EmulatorControl emulator;
  std::shared_ptr<Clock> clock;  // empty: the system clock
};

// A connected bridge for `serial`. When the first attempt fails, launches the emulator unless
// its player runs, then tries `boot_attempts` more times, 10 s apart; throws
// std::runtime_error(BOOT_TIMEOUT_MESSAGE) when all of them fail. A failed emulator launch
// passes out at once.
std::unique_ptr<AdbBridge> connect_with_recovery(const std::string& serial, const LogCallback& log,
                                                 int boot_attempts = 18,
                                                 const RecoveryDeps& deps = {});

}  // namespace ravelin
