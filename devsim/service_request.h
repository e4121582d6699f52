#pragma once
// The service a stream opens: "shell:CMD", "shell,v2,TERM=xterm,raw:CMD" or "exec:CMD".
#include <optional>
#include <string>
#include <string_view>

namespace devsim {

struct ServiceRequest {
  enum class Kind { shell, exec };
  Kind kind = Kind::shell;
  // Output framed as shell protocol v2 packets, with an exit status at the end.
  bool shell_protocol = false;
  std::string command;
};

// Nothing for services this device does not offer (sync:, reboot:, ...) or malformed names.
std::optional<ServiceRequest> parse_service(std::string_view name);

}  // namespace devsim
