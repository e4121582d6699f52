/*
 * Picks the framing a request asks for and runs its command; the raw form has no place for the
 * exit status and drops it.
 */
#include "devsim/service_runner.h"

#include "devsim/shell_commands.h"
#include "devsim/stream_output.h"

namespace devsim {

void serve_request(const ServiceRequest& request, Device& device, AdbStream& stream,
                   std::size_t max_payload) {
  if (request.shell_protocol) {
    ShellV2Output output(stream, max_payload);
    output.exit(run_shell_command(request.command, device, output));
    return;
  }
  RawStreamOutput output(stream);
  run_shell_command(request.command, device, output);
}

}  // namespace devsim
