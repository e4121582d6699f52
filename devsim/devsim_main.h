#pragma once
// The whole program behind main(): a subcommand, or the device until it is told to exit.
#include "devsim/options.h"

namespace devsim {

int devsim_main(int argc, char** argv);
// Runs the device until "exit", SIGINT or SIGTERM; returns the process's exit status.
int run_device(const DeviceOptions& options);

}  // namespace devsim
