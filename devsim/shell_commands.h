#pragma once
// The few programs the simulated device's shell knows: screencap, input, pidof, monkey,
// am force-stop, getprop and wm. Everything else gets the shell's "not found" answer.
#include <string_view>

#include "devsim/device.h"

namespace devsim {

class ShellOutput {
 public:
  virtual ~ShellOutput() = default;
  virtual void out(std::string_view bytes) = 0;
  virtual void err(std::string_view bytes) = 0;
};

inline constexpr int EXIT_NOT_FOUND = 127;

// Runs one command line and returns its exit status.
int run_shell_command(std::string_view line, Device& device, ShellOutput& output);

}  // namespace devsim
