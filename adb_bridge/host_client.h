#pragma once
// The real AdbClient: speaks the ADB host protocol to an ADB server over TCP.
#include <memory>
#include <string>

#include "adb_bridge/adb_client.h"

namespace ravelin {

// A client bound to the ADB server at host:port. Binding does not contact the server.
std::unique_ptr<AdbClient> make_host_client(const std::string& host, int port);

}  // namespace ravelin
