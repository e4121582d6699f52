#include "devsim/shell_commands.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devsim/screencap.h"
#include "devsim/shell_words.h"

namespace devsim {
namespace {

using Args = std::vector<std::string>;
using Program = std::function<int(const Args&, Device&, ShellOutput&)>;

constexpr int kDefaultSwipeMs = 300;
// Far outside any screen, still well inside int.
constexpr double kCoordinateLimit = 1e6;

// Android's input takes decimals; the touch lands on the pixel the value falls in.
std::optional<int> parse_coordinate(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      std::fabs(value) > kCoordinateLimit) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<int> parse_duration_ms(const std::string& text) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 3'600'000) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

int input_usage_error(const std::string& command, ShellOutput& output) {
  output.err("Error: Invalid arguments for command: " + command + "\n");
  output.err(
      "Usage: input [<source>] <command> [<arg>...]\n"
      "      tap <x> <y>\n"
      "      swipe <x1> <y1> <x2> <y2> [duration(ms)]\n");
  return 1;
}

int run_input(const Args& args, Device& device, ShellOutput& output) {
  std::size_t first = 1;
  if (args.size() > first && args[first] == "touchscreen") ++first;
  if (args.size() <= first) return input_usage_error("", output);
  const std::string& command = args[first];
  std::vector<int> values;
  for (std::size_t i = first + 1; i < args.size(); ++i) {
    bool is_duration = command == "swipe" && i == first + 5;
    auto value = is_duration ? parse_duration_ms(args[i]) : parse_coordinate(args[i]);
    if (!value) return input_usage_error(command, output);
    values.push_back(*value);
  }
  if (command == "tap" && values.size() == 2) {
    device.events().emit("tap", {{"x", values[0]}, {"y", values[1]}});
    device.app().tap(values[0], values[1]);
    return 0;
  }
  if (command == "swipe" && (values.size() == 4 || values.size() == 5)) {
    int ms = values.size() == 5 ? values[4] : kDefaultSwipeMs;
    device.events().emit(
        "swipe",
        {{"x1", values[0]}, {"y1", values[1]}, {"x2", values[2]}, {"y2", values[3]}, {"ms", ms}});
    device.app().swipe(values[0], values[1], values[2], values[3], ms);
    return 0;
  }
  if (command != "tap" && command != "swipe") {
    output.err("Error: Unknown command: " + command + "\n");
    return 1;
  }
  return input_usage_error(command, output);
}

int run_screencap(const Args& args, Device& device, ShellOutput& output) {
  bool png = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-p") {
      png = true;
    } else {
      output.err(
          "usage: screencap [-p]\n  -p: save the file as a png.\n"
          "this device writes captures to standard output only\n");
      return 1;
    }
  }
  cv::Mat bgr;
  try {
    bgr = as_bgr(device.app().frame());
  } catch (const std::exception& error) {
    output.err(std::string("screencap: ") + error.what() + "\n");
    return 1;
  }
  std::string capture = png ? encode_png_capture(bgr) : encode_raw_capture(bgr);
  const bool garbled = device.take_capture_fault();
  if (garbled) capture = cut_short(capture, png ? 0 : kRawCaptureHeaderSize);
  device.events().emit("capture", {{"format", png ? "png" : "raw"},
                                   {"width", bgr.cols},
                                   {"height", bgr.rows},
                                   {"bytes", capture.size()},
                                   {"garbled", garbled}});
  output.out(capture);
  return 0;
}

int run_pidof(const Args& args, Device& device, ShellOutput& output) {
  std::string pids;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (auto pid = device.app().pid_of(args[i])) {
      if (!pids.empty()) pids += ' ';
      pids += std::to_string(*pid);
    }
  }
  if (pids.empty()) return 1;
  output.out(pids + "\n");
  return 0;
}

int run_monkey(const Args& args, Device& device, ShellOutput& output) {
  std::vector<std::string> packages;
  for (std::size_t i = 1; i < args.size(); ++i) {
    output.out("  bash arg: " + args[i] + "\n");
    if (args[i] == "-p" && i + 1 < args.size()) packages.push_back(args[i + 1]);
  }
  if (packages.empty()) {
    output.err("** No activities found to run, monkey aborted.\n");
    return 252;
  }
  for (const auto& package : packages) {
    device.events().emit("launch", {{"package", package}});
    device.app().launch(package);
  }
  output.out(
      "Events injected: 1\n## Network stats: elapsed time=4ms (0ms mobile, 0ms wifi, 4ms "
      "not connected)\n");
  return 0;
}

std::map<std::string, std::string> properties(Device& device) {
  return {{"ro.build.version.release", "9"},
          {"ro.build.version.sdk", "28"},
          {"ro.product.cpu.abi", "x86_64"},
          {"ro.product.device", "generic_x86_64"},
          {"ro.product.model", "Ravelin_Devsim"},
          {"ro.product.name", "ravelin_devsim"},
          {"sys.boot_completed", device.booted() ? "1" : "0"}};
}

int run_getprop(const Args& args, Device& device, ShellOutput& output) {
  auto props = properties(device);
  if (args.size() == 1) {
    for (const auto& [key, value] : props) output.out("[" + key + "]: [" + value + "]\n");
    return 0;
  }
  auto found = props.find(args[1]);
  std::string fallback = args.size() > 2 ? args[2] : "";
  output.out((found != props.end() ? found->second : fallback) + "\n");
  return 0;
}

int run_wm(const Args& args, Device& device, ShellOutput& output) {
  if (args.size() == 2 && args[1] == "size") {
    output.out("Physical size: " + std::to_string(device.width()) + "x" +
               std::to_string(device.height()) + "\n");
    return 0;
  }
  output.err(args.size() < 2 ? "Error: no command given\n"
                             : "Error: unknown command '" + args[1] + "'\n");
  return 255;
}

const std::map<std::string, Program>& programs() {
  static const std::map<std::string, Program> table = {
      {"getprop", run_getprop}, {"input", run_input},         {"monkey", run_monkey},
      {"pidof", run_pidof},     {"screencap", run_screencap}, {"wm", run_wm}};
  return table;
}

}  // namespace

int run_shell_command(std::string_view line, Device& device, ShellOutput& output) {
  int status = 0;
  try {
    Args args = split_shell_words(line);
    if (!args.empty()) {
      auto program = programs().find(args[0]);
      if (program == programs().end()) {
        output.err("/system/bin/sh: " + args[0] + ": not found\n");
        status = kExitNotFound;
      } else {
        status = program->second(args, device, output);
      }
    }
  } catch (const ShellSyntaxError& error) {
    output.err(std::string("/system/bin/sh: syntax error: ") + error.what() + "\n");
    status = 2;
  } catch (const std::exception& error) {
    // A fault in the app or an encoder fails this command, not the device.
    output.err(std::string("/system/bin/sh: ") + error.what() + "\n");
    status = 1;
  }
  device.events().emit("shell", {{"command", std::string(line)}, {"status", status}});
  return status;
}

}  // namespace devsim
