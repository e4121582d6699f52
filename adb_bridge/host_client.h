#pragma once
// The real AdbClient: speaks the ADB host protocol to an ADB server over TCP.
#include <memory>
#include <string>

#include "adb_bridge/adb_client.h"

namespace ravelin {

// Time budgets of the client's requests, each covering the whole exchange from the TCP connect
// to the last byte. The server has no time-outs of its own for a silent device.
struct HostClientOptions {
  double request_timeout_s = 10.0;  // host requests: devices, transport switch, wm size
  double command_timeout_s = 20.0;  // shell commands, taps; a swipe adds its own duration
  double capture_timeout_s = 20.0;  // one screen capture, raw or PNG
  double connect_margin_s = 0.25;   // added to host:connect's own time-out for the answer
};

// A client bound to the ADB server at host:port. Binding does not contact the server.
std::unique_ptr<AdbClient> make_host_client(const std::string& host, int port);
std::unique_ptr<AdbClient> make_host_client(const std::string& host, int port,
                                            const HostClientOptions& options);

}  // namespace ravelin
