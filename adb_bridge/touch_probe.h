#pragma once
// Which tap path the real ADB client takes on a device, for start-up checks and the command
// line: the probe's findings and one line saying why.
#include <string>

#include "adb_bridge/fast_tap.h"
#include "adb_bridge/host_client.h"

namespace ravelin {

struct TapPathReport {
  touch::TouchProbe probe;
  bool fast = false;        // written touch events; false: `input tap`
  std::string path;         // "tap path: written touch events (confirmed by getevent)"
  std::string description;  // the path, then what the probe found; one line
};

// Probes `serial` through the ADB server at host:port as the client's own tap would, health check
// included (one tap just outside the display, which Android ignores). Throws only when the server
// cannot be reached; a device that does not answer is reported as taking `input tap`.
TapPathReport probe_tap_path(const std::string& host, int port, const std::string& serial,
                             const HostClientOptions& options = {});

}  // namespace ravelin
