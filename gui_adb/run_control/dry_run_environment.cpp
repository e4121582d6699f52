/*
 * Overlays two optional text values on a run's environment, checking each on its own, so that a
 * bad one costs a message naming the value still in use and does not affect the other.
 */
#include "gui_adb/run_control/dry_run_environment.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace ravelin::gui {
namespace {

// The whole text must be one number: "2.5" passes, while "2.5x", an empty text, "inf" and "0"
// fail. On failure `scale` is left untouched, which is what keeps the caller's default in place.
bool parse_scale(std::string_view text, double& scale) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value) || value <= 0) {
    return false;
  }
  scale = value;
  return true;
}

}  // namespace

run_control::RunEnvironment with_dry_run_variables(run_control::RunEnvironment environment,
                                                   const char* adb_server, const char* time_scale,
                                                   std::ostream& errors) {
  if (adb_server != nullptr) {
    if (auto address = run_control::parse_server_address(adb_server)) {
      environment.server = *address;
    } else {
      errors << "RAVELIN_ADB_SERVER: \"" << adb_server << "\" is not HOST:PORT (port 1 to 65535); "
             << "using " << environment.server.host << ':' << environment.server.port << '\n';
    }
  }
  if (time_scale != nullptr && !parse_scale(time_scale, environment.time_scale)) {
    errors << "RAVELIN_TIME_SCALE: \"" << time_scale << "\" is not a number above 0; using "
           << environment.time_scale << '\n';
  }
  return environment;
}

}  // namespace ravelin::gui
