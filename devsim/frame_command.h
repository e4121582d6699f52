#pragma once
// "frame OUT.png [--size WxH] [--seed N]": the test pattern the device would show, so a test
// can compare a capture with it byte for byte.
#include <string>
#include <vector>

namespace devsim {

inline constexpr const char* FRAME_USAGE =
    "frame OUT.png [--size WxH] [--seed N]  (seed default 0)";

int run_frame_command(const std::vector<std::string>& args);

}  // namespace devsim
