#pragma once
// Finding the serial of the emulator device: the preferred serial, then the port the emulator's
// own configuration names, then the ADB ports the emulator may have opened on its host, then
// whatever the server lists.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "adb_bridge/adb_client.h"
#include "adb_bridge/emulator.h"

namespace ravelin {

inline constexpr const char* NO_DEVICE_MESSAGE =
    "ADB cihazı bulunamadı. BlueStacks açık ve Android Hata Ayıklama etkin mi kontrol et.";
inline constexpr double DIRECT_CONNECT_TIMEOUT_S = 2.0;
inline constexpr double SCAN_CONNECT_TIMEOUT_S = 1.0;
inline constexpr int SCAN_FIRST_PORT = 5555;
inline constexpr int SCAN_LAST_PORT = 5585;

// Whether `serial` is listed in a state that can serve commands. An offline or unauthorised
// entry (the server keeps such entries for a while after a drop) cannot, so it does not count.
bool is_listed_ready(const std::vector<DeviceEntry>& devices, const std::string& serial);

// The first listed device that can serve, if any.
std::string first_ready_serial(const std::vector<DeviceEntry>& devices);

// The emulator's own ADB port on 127.0.0.1, when it names one.
using EmulatorPort = std::function<std::optional<int>()>;

// Throws std::runtime_error(NO_DEVICE_MESSAGE) when nothing serves; an error of the last
// listing is passed on unchanged.
std::string resolve_serial(AdbClient& client, const std::string& preferred,
                           const EmulatorPort& emulator_port = emulator_adb_port);

}  // namespace ravelin
