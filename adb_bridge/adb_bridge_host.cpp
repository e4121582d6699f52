// Kept apart from adb_bridge.cpp so that users of the client constructor alone do not link
// the host-protocol client.
#include "adb_bridge/adb_bridge.h"
#include "adb_bridge/host_client.h"

namespace ravelin {

AdbBridge::AdbBridge(const std::string& serial, const std::string& host, int port, BridgeDeps deps)
    : AdbBridge(connect_device(make_host_client(host, port), serial, std::move(deps))) {}

}  // namespace ravelin
