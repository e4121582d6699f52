/*
 * Each candidate address is tried by asking the server to connect and then reading its device
 * list, and the first one listed as ready is returned. A failed attempt only moves the search to
 * the next candidate. The last listing is read outside that catch, so its error reaches the
 * caller.
 */
#include "adb_bridge/serial_resolution.h"

#include <stdexcept>

namespace ravelin {
namespace {

constexpr const char* READY_STATE = "device";
constexpr const char* DEFAULT_SCAN_HOST = "127.0.0.1";

// Connect answers (even "failed to connect") and errors tell nothing reliable: only the list
// says whether the device came up.
bool connect_and_find(AdbClient& client, const std::string& address, double timeout_s) {
  try {
    client.connect(address, timeout_s);
    return is_listed_ready(client.list_devices(), address);
  } catch (...) {
    // Swallowing the error keeps one dead address from ending the whole search.
    return false;
  }
}

std::string scan_host_of(const std::string& preferred) {
  const auto colon = preferred.find(':');
  return colon == std::string::npos ? DEFAULT_SCAN_HOST : preferred.substr(0, colon);
}

}  // namespace

bool is_listed_ready(const std::vector<DeviceEntry>& devices, const std::string& serial) {
  for (const auto& d : devices)
    if (d.serial == serial && d.state == READY_STATE) return true;
  return false;
}

std::string first_ready_serial(const std::vector<DeviceEntry>& devices) {
  for (const auto& d : devices)
    if (d.state == READY_STATE) return d.serial;
  return {};
}

std::string resolve_serial(AdbClient& client, const std::string& preferred,
                           const EmulatorPort& emulator_port) {
  if (connect_and_find(client, preferred, DIRECT_CONNECT_TIMEOUT_S)) return preferred;

  // Instances under Hyper-V open a new port at each start, often outside the scanned range.
  if (const std::optional<int> port = emulator_port ? emulator_port() : std::nullopt) {
    const std::string address = std::string(DEFAULT_SCAN_HOST) + ":" + std::to_string(*port);
    // An address equal to the preferred one has just failed, so it is not given a second
    // two-second attempt.
    if (address != preferred && connect_and_find(client, address, DIRECT_CONNECT_TIMEOUT_S))
      return address;
  }

  const std::string host = scan_host_of(preferred);
  // Both ends are included: 31 ports, each with the shorter one-second timeout.
  for (int port = SCAN_FIRST_PORT; port <= SCAN_LAST_PORT; ++port) {
    const std::string address = host + ":" + std::to_string(port);
    if (connect_and_find(client, address, SCAN_CONNECT_TIMEOUT_S)) return address;
  }

  std::string any = first_ready_serial(client.list_devices());
  if (any.empty()) throw std::runtime_error(NO_DEVICE_MESSAGE);
  return any;
}

}  // namespace ravelin
