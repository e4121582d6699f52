#pragma once
// The device's command line.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/touch_node.h"

namespace devsim {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScreenSize {
  int width = 1600;
  int height = 900;
};

struct DeviceOptions {
  std::uint16_t port = 5555;
  ScreenSize size;
  std::optional<std::uint16_t> control_port;
  std::string events_path;
  // Drawn at random, and reported, when not given.
  std::optional<std::uint64_t> seed;
  std::string scenario_path;
  double speed = 1.0;
  double boot_seconds = 0;
  // Empty: the default app.
  std::string app;
  std::map<std::string, std::string> app_settings;
  TouchConfig touch;
  // Device milliseconds each `input` command takes to start.
  double input_cost_ms = 0;
  bool help = false;
};

inline constexpr int MAX_SCREEN_SIDE = 4096;

// Throws UsageError naming the bad option.
DeviceOptions parse_device_options(const std::vector<std::string>& args);
std::string device_usage();

// "WxH", each side 1 to MAX_SCREEN_SIDE.
ScreenSize parse_screen_size(std::string_view text);
std::uint64_t parse_seed(std::string_view text);

// Walks "--name VALUE" and "--name=VALUE" arguments; shared by the subcommands.
class OptionReader {
 public:
  explicit OptionReader(const std::vector<std::string>& args, std::size_t first = 0)
      : args_(args), index_(first) {}
  bool done() const { return index_ >= args_.size(); }
  // The next argument's option name ("--port"), or the whole argument when it is positional.
  std::string next();
  // The value of the option just read; throws UsageError when it is missing.
  std::string value();
  bool is_option(const std::string& word) const { return word.starts_with("--"); }

 private:
  const std::vector<std::string>& args_;
  std::size_t index_;
  std::string name_;
  std::optional<std::string> inline_value_;
};

}  // namespace devsim
