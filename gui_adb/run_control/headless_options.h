#pragma once
// The command line of ravelin-headless.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_adb/run_control/run_environment.h"

namespace ravelin::run_control {

struct HeadlessOptions {
  std::optional<std::filesystem::path> folder;  // none: the program folder
  std::optional<std::int64_t> battles;          // replaces "repeat" for this run; 0: no limit
  bool check = false;
  ServerAddress server;
  double time_scale = 1.0;
  bool help = false;
  bool report = false;                       // the battle history's report instead of a run
  std::optional<std::string> since;          // YYYY-MM-DD
  std::optional<std::filesystem::path> png;  // the report's picture
};

// what() names the bad argument; the caller adds the usage text.
class HeadlessUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `args` without the program name. Each option with a value takes it as the next argument or
// after "=". Throws HeadlessUsageError.
HeadlessOptions parse_headless_options(const std::vector<std::string>& args);

std::string headless_usage();

}  // namespace ravelin::run_control
