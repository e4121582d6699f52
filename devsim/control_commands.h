#pragma once
// The commands of the control socket and the scenario file: the device's own faults, and
// whatever the app knows besides ("crash-game", "popup", ...).
#include <string>
#include <string_view>

#include "devsim/device.h"
#include "devsim/device_server.h"

namespace devsim {

struct ControlResult {
  bool ok = true;
  std::string error;
  // "exit": the caller ends the process once it has answered.
  bool exit_requested = false;
};

class ControlCommands {
 public:
  ControlCommands(Device& device, DeviceServer& server) : device_(device), server_(server) {}

  // `source` names the caller in the events: "control" or "scenario".
  ControlResult execute(std::string_view line, std::string_view source);

 private:
  ControlResult apply(const std::string& name, const std::vector<std::string>& args,
                      const std::string& line);
  Device& device_;
  DeviceServer& server_;
};

// A number of seconds for offline and boot: finite, 0 to one day.
std::optional<double> parse_seconds(std::string_view text);
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace devsim
