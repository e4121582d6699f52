/*
 * Turns the name of an opened service into a command and the way its output is framed, or into
 * nothing when the name is neither a shell nor an exec service.
 */
#include "devsim/service_request.h"

namespace devsim {

std::optional<ServiceRequest> parse_service(std::string_view name) {
  // The server terminates the name with a NUL; one inside it is not ours to guess about.
  if (!name.empty() && name.back() == '\0') name.remove_suffix(1);
  if (name.find('\0') != std::string_view::npos) return std::nullopt;

  ServiceRequest request;
  if (name.starts_with("exec:")) {
    request.kind = ServiceRequest::Kind::exec;
    request.command = std::string(name.substr(5));
    return request;
  }
  if (!name.starts_with("shell")) return std::nullopt;
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // For "shell,v2,raw:ls" the colon is at 12 and the options are ",v2,raw"; for "shell:ls" they
  // are empty.
  std::string_view options = name.substr(5, colon - 5);
  if (!options.empty() && options.front() != ',') return std::nullopt;
  while (!options.empty()) {
    // Drops the comma; removing the option afterwards leaves nothing or another leading comma.
    options.remove_prefix(1);
    std::string_view option = options.substr(0, options.find(','));
    if (option == "v2") request.shell_protocol = true;
    options.remove_prefix(option.size());
  }
  request.command = std::string(name.substr(colon + 1));
  return request;
}

}  // namespace devsim
