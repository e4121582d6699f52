#pragma once
// Ravelin takes no command line. For dry runs against a simulated device two environment
// variables move the run elsewhere: RAVELIN_ADB_SERVER (HOST:PORT of the ADB server) and
// RAVELIN_TIME_SCALE (a number above 0 that every pause of the run is divided by).
#include <ostream>

#include "gui_adb/run_control/run_environment.h"

namespace ravelin::gui {

// `environment` with the two values applied; null pointers mean unset. A bad value leaves
// the default in place and writes one line about it to `errors`.
run_control::RunEnvironment with_dry_run_variables(run_control::RunEnvironment environment,
                                                   const char* adb_server, const char* time_scale,
                                                   std::ostream& errors);

}  // namespace ravelin::gui
