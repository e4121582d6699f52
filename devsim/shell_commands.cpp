/*
 * Runs a shell command line against the simulated device. The line is parsed into steps; a step
 * whose join does not fit the last status is skipped, and the first word of any other step selects
 * a function from a table of programs with one common signature. Programs write through the
 * ShellOutput they are given and return an exit status, which steers the steps after it and
 * finally becomes the result of the line. A redirected step runs against a buffer instead, which
 * goes to its target once the program has returned.
 */
#include "devsim/shell_commands.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devsim/screencap.h"
#include "devsim/shell_script.h"
#include "devsim/shell_words.h"

namespace devsim {
namespace {

using Args = std::vector<std::string>;
using Program = std::function<int(const Args&, Device&, ShellOutput&)>;

constexpr int DEFAULT_SWIPE_MS = 300;
// Far outside any screen, still well inside int.
constexpr double COORDINATE_LIMIT = 1e6;

// Android's input takes decimals; the touch lands on the pixel the value falls in.
std::optional<int> parse_coordinate(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text, as in "12px". from_chars also reads "nan", which would
  // pass the limit because comparisons with it are false, so isfinite has to catch it.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      std::fabs(value) > COORDINATE_LIMIT) {
    return std::nullopt;
  }
  // The cast drops the fraction, so "540.9" becomes 540. It is defined only for values that fit an
  // int, which the limit above ensures.
  return static_cast<int>(value);
}

std::optional<int> parse_duration_ms(const std::string& text) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Whole milliseconds from 0 to one hour. "1.5" stops at the dot and fails the end check.
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 3'600'000) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// Returns the exit status as well, so that a caller can report the error and leave in one
// statement.
int input_usage_error(const std::string& command, ShellOutput& output) {
  output.err("Error: Invalid arguments for command: " + command + "\n");
  output.err(
      "Usage: input [<source>] <command> [<arg>...]\n"
      "      tap <x> <y>\n"
      "      swipe <x1> <y1> <x2> <y2> [duration(ms)]\n");
  return 1;
}

int run_input(const Args& args, Device& device, ShellOutput& output) {
  // Every call starts a VM on a real device before it does anything.
  device.pause(device.input_cost_ms() / 1000.0);
  // Index of the command word: 1 for "input tap 5 6", 2 for "input touchscreen tap 5 6".
  std::size_t first = 1;
  if (args.size() > first && args[first] == "touchscreen") ++first;
  if (args.size() <= first) return input_usage_error("", output);
  const std::string& command = args[first];
  std::vector<int> values;
  for (std::size_t i = first + 1; i < args.size(); ++i) {
    // The fifth value after "swipe" is a time, not a position. In "input swipe 1 2 3 4 500" first
    // is 1, so index 6, the "500", is parsed as a duration.
    bool is_duration = command == "swipe" && i == first + 5;
    auto value = is_duration ? parse_duration_ms(args[i]) : parse_coordinate(args[i]);
    if (!value) return input_usage_error(command, output);
    values.push_back(*value);
  }
  if (command == "tap" && values.size() == 2) {
    // The event goes out before the app is called, so it is emitted even when the app throws on
    // the tap.
    device.events().emit("tap", {{"x", values[0]}, {"y", values[1]}});
    device.app().tap(values[0], values[1]);
    return 0;
  }
  if (command == "swipe" && (values.size() == 4 || values.size() == 5)) {
    int ms = values.size() == 5 ? values[4] : DEFAULT_SWIPE_MS;
    device.events().emit(
        "swipe",
        {{"x1", values[0]}, {"y1", values[1]}, {"x2", values[2]}, {"y2", values[3]}, {"ms", ms}});
    device.app().swipe(values[0], values[1], values[2], values[3], ms);
    return 0;
  }
  // Reached only when every argument parsed as a number or there was none; otherwise the loop
  // above has already answered with the usage text.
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
    // An empty or unusable frame makes as_bgr throw. Catching it here names the program in the
    // message, and nothing has gone to standard output yet.
    bgr = as_bgr(device.app().frame());
  } catch (const std::exception& error) {
    output.err(std::string("screencap: ") + error.what() + "\n");
    return 1;
  }
  std::string capture = png ? encode_png_capture(bgr) : encode_raw_capture(bgr);
  // Asked only once the picture is encoded, so a capture that failed above does not ask for the
  // fault.
  const bool garbled = device.take_capture_fault();
  // A raw capture keeps its whole header: 116 bytes become 16 + 50 = 66. A PNG is halved from its
  // first byte.
  if (garbled) capture = cut_short(capture, png ? 0 : RAW_CAPTURE_HEADER_SIZE);
  // The byte count is taken after the cut, so it is the number of bytes sent to the client.
  device.events().emit("capture", {{"format", png ? "png" : "raw"},
                                   {"width", bgr.cols},
                                   {"height", bgr.rows},
                                   {"bytes", capture.size()},
                                   {"garbled", garbled}});
  output.out(capture);
  return 0;
}

// Prints the pids in argument order with a blank between them. Names without a process are passed
// over, and only when none runs is the status 1, with no output.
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
    // The bound leaves out a "-p" that ends the line without a package. The index does not move
    // past the package, so that is echoed as an argument too.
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

// am force-stop PACKAGE: the package's process ends as it does when the game crashes. A package
// that does not run, or is not installed, is left alone without a word, as on Android.
int run_am(const Args& args, Device& device, ShellOutput& output) {
  if (args.size() != 3 || args[1] != "force-stop" || args[2].empty()) {
    output.err(
        "usage: am [subcommand] [options]\n"
        "this device's am knows only: am force-stop PACKAGE\n");
    return 1;
  }
  const std::string& package = args[2];
  // The control line carries no package name, so this check is what ties it to the package asked
  // for. Without it, stopping any unknown package would crash the app.
  if (device.app().pid_of(package)) {
    device.events().emit("force_stop", {{"package", package}});
    device.app().control("crash-game");
  }
  return 0;
}

// Built anew on each call because sys.boot_completed follows the device's state. The map also
// gives the full listing its sorted order.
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
  // An unknown property is no error: it prints the default given as second argument, or an empty
  // line, with status 0.
  auto found = props.find(args[1]);
  std::string fallback = args.size() > 2 ? args[2] : "";
  output.out((found != props.end() ? found->second : fallback) + "\n");
  return 0;
}

int run_wm(const Args& args, Device& device, ShellOutput& output) {
  if (args.size() == 2 && args[1] == "size") {
    output.out("Physical size: " + std::to_string(device.touch().natural_width()) + "x" +
               std::to_string(device.touch().natural_height()) + "\n");
    return 0;
  }
  // Testing the size first keeps args[1] from being read when no command was given.
  output.err(args.size() < 2 ? "Error: no command given\n"
                             : "Error: unknown command '" + args[1] + "'\n");
  return 255;
}

// printf FORMAT [ARG...]: the escapes \\, \a \b \f \n \r \t \v, \NNN octal and %% in the
// format; %s and %d take the arguments. Enough for the shell lines a client sends.
int run_printf(const Args& args, Device&, ShellOutput& output) {
  if (args.size() < 2) {
    output.err("printf: Needs 1 argument\n");
    return 1;
  }
  const std::string& format = args[1];
  std::string out;
  std::size_t next_arg = 2;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A backslash or percent sign that ends the format has nothing to combine with, so it falls to
    // the last branch and is printed as it is.
    if (c == '\\' && i + 1 < format.size()) {
      char e = format[++i];
      if (e >= '0' && e <= '7') {
        // Reads up to three octal digits, starting with the one in e. "\101" gives 1*64 + 0*8 + 1
        // = 65, the letter A, and in "\1012" the 2 stays an ordinary character.
        int value = 0;
        for (int digits = 0;
             digits < 3 && i < format.size() && format[i] >= '0' && format[i] <= '7'; ++digits, ++i)
          value = value * 8 + (format[i] - '0');
        // The digit loop stops one past the last digit; stepping back keeps the outer loop's
        // increment from skipping a character.
        --i;
        // Three digits can reach 511 (\777), so only the low byte is kept, here 255.
        out.push_back(static_cast<char>(value & 0xff));
        continue;
      }
      static const std::map<char, char> escapes = {{'\\', '\\'}, {'a', '\a'}, {'b', '\b'},
                                                   {'f', '\f'},  {'n', '\n'}, {'r', '\r'},
                                                   {'t', '\t'},  {'v', '\v'}, {'"', '"'}};
      auto found = escapes.find(e);
      if (found == escapes.end()) {
        // An escape that is not in the table is printed unchanged, backslash included.
        out.push_back('\\');
        out.push_back(e);
      } else {
        out.push_back(found->second);
      }
    } else if (c == '%' && i + 1 < format.size()) {
      char f = format[++i];
      if (f == '%') {
        out.push_back('%');
      } else if (f == 's' || f == 'd') {
        // %d copies its argument as text just as %s does. With no argument left both print
        // nothing, and surplus arguments are ignored.
        if (next_arg < args.size()) out += args[next_arg++];
      } else {
        // Output is collected in a string until the end, so a bad directive leaves nothing half
        // printed.
        output.err(std::string("printf: bad %") + f + "\n");
        return 1;
      }
    } else {
      out.push_back(c);
    }
  }
  output.out(out);
  return 0;
}

int run_echo(const Args& args, Device&, ShellOutput& output) {
  std::string line;
  // There are no options: a word such as "-n" is printed like the others.
  for (std::size_t i = 1; i < args.size(); ++i) line += (i > 1 ? " " : "") + args[i];
  output.out(line + "\n");
  return 0;
}

int run_sleep(const Args& args, Device& device, ShellOutput& output) {
  double seconds = 0;
  // A missing or surplus argument leaves the text empty, which the check below refuses.
  const std::string text = args.size() == 2 ? args[1] : "";
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Written as !(seconds >= 0) so that "nan" is refused too; seconds < 0 would be false for it.
  // "inf" fails the upper bound.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
      seconds > 60) {
    output.err("sleep: usage: sleep SECONDS (0 to 60 on this device)\n");
    return 1;
  }
  device.pause(seconds);
  return 0;
}

// test / [: the file checks a client asks about (-e, -r, -w, -c) on the device's known paths.
int run_test(const Args& args, Device& device, ShellOutput& output) {
  Args words(args.begin() + 1, args.end());
  // "[ -w FILE ]" and "test -w FILE" both come down to the two words "-w" and "FILE". The closing
  // bracket must be a word of its own.
  if (args[0] == "[") {
    if (words.empty() || words.back() != "]") {
      output.err("[: missing ]\n");
      return 2;
    }
    words.pop_back();
  }
  // Status 2 marks a check that could not be made, apart from 1 for one that is false. The length
  // test also makes reading words[0][1] below valid.
  if (words.size() != 2 || words[0].size() != 2 || words[0][0] != '-') {
    output.err(args[0] + ": this device's test knows only -e -r -w -c FILE\n");
    return 2;
  }
  const bool is_touch = words[1] == device.touch().path();
  const bool exists = is_touch || words[1] == "/dev/null";
  switch (words[0][1]) {
    case 'e':
    case 'r':
    case 'c':
      return exists ? 0 : 1;
    // /dev/null can always be written, while the touchscreen node depends on its current state.
    case 'w':
      return (is_touch && device.touch().writable()) || words[1] == "/dev/null" ? 0 : 1;
    default:
      output.err(args[0] + ": unknown operand " + words[0] + "\n");
      return 2;
  }
}

std::string event_text(const RawEvent& e) {
  char line[32];
  // The cast prints a negative value in two's complement, so -1 appears as ffffffff.
  std::snprintf(line, sizeof line, "%04x %04x %08x\n", e.type, e.code,
                static_cast<unsigned>(e.value));
  return line;
}

// getevent -p lists the devices; getevent -c N [NODE] prints the next N events of the
// touchscreen (this device's only node that sees any).
int run_getevent(const Args& args, Device& device, ShellOutput& output) {
  constexpr auto LONGEST_WAIT = std::chrono::seconds(5);
  if (args.size() == 2 && args[1] == "-p") {
    output.out(device.touch().listing());
    return 0;
  }
  // Zero doubles as the mark for bad arguments: any form not recognised below leaves it in place
  // and ends at the usage text.
  long long count = 0;
  std::string node;
  if ((args.size() == 3 || args.size() == 4) && args[1] == "-c") {
    auto [end, error] = std::from_chars(args[2].data(), args[2].data() + args[2].size(), count);
    // Needed because from_chars would store 12 for "12x"; resetting the count makes such input
    // fail the range check.
    if (error != std::errc() || end != args[2].data() + args[2].size()) count = 0;
    if (args.size() == 4) node = args[3];
  }
  if (count < 1 || count > 10000) {
    output.err("Usage: getevent [-p] [-c count] [device]\n");
    return 1;
  }
  if (!node.empty() && node != device.touch().path()) {
    output.err("could not open " + node + ", No such file or directory\n");
    return 1;
  }
  // The path goes before each line only when the caller named no node.
  const std::string prefix = node.empty() ? device.touch().path() + ": " : "";
  // Nothing is printed while waiting: the lines go out together once wait_for_events has returned.
  for (const RawEvent& e :
       device.touch().wait_for_events(static_cast<std::size_t>(count), LONGEST_WAIT))
    output.out(prefix + event_text(e));
  return 0;
}

int run_dumpsys(const Args& args, Device& device, ShellOutput& output) {
  if (args.size() != 2 || args[1] != "input") {
    output.err("Can't find service: " + (args.size() > 1 ? args[1] : std::string()) + "\n");
    return 1;
  }
  const TouchConfig c = device.touch().config();
  output.out(
      "INPUT MANAGER (dumpsys input)\n\nInput Reader State:\n  Device 3: bst_touchscreen\n"
      "    Touch Input Mapper (mode=direct):\n      SurfaceWidth: " +
      std::to_string(device.width()) +
      "px\n      SurfaceHeight: " + std::to_string(device.height()) +
      "px\n      SurfaceOrientation: " + std::to_string(c.rotation) + "\n");
  return 0;
}

// Built on the first call, which C++ guards against concurrent callers, and only read after that.
// "[" and "test" share a function that tells them apart by args[0].
const std::map<std::string, Program>& programs() {
  static const std::map<std::string, Program> table = {{"[", run_test},
                                                       {"am", run_am},
                                                       {"dumpsys", run_dumpsys},
                                                       {"echo", run_echo},
                                                       {"getevent", run_getevent},
                                                       {"getprop", run_getprop},
                                                       {"input", run_input},
                                                       {"monkey", run_monkey},
                                                       {"pidof", run_pidof},
                                                       {"printf", run_printf},
                                                       {"screencap", run_screencap},
                                                       {"sleep", run_sleep},
                                                       {"test", run_test},
                                                       {"wm", run_wm}};
  return table;
}

}  // namespace

namespace {

// What a command writes to its standard output, kept for a redirection.
class CapturedStdout final : public ShellOutput {
 public:
  explicit CapturedStdout(ShellOutput& errors) : errors_(errors) {}
  void out(std::string_view bytes) override { bytes_.append(bytes); }
  // Errors are not redirected: they pass straight to the real output, ahead of anything captured.
  // That output must outlive this object.
  void err(std::string_view bytes) override { errors_.err(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  ShellOutput& errors_;
  std::string bytes_;
};

// The words must not be empty, as the first one is the program name; both callers check this.
int run_program(const Args& args, Device& device, ShellOutput& output) {
  auto program = programs().find(args[0]);
  if (program == programs().end()) {
    output.err("/system/bin/sh: " + args[0] + ": not found\n");
    return EXIT_NOT_FOUND;
  }
  return program->second(args, device, output);
}

// "> FILE": /dev/null and the touchscreen node are the only files the shell may write.
int run_redirected(const ShellStep& step, Device& device, ShellOutput& output) {
  const std::string& file = *step.output_file;
  const bool is_touch = file == device.touch().path();
  // Tested before the program runs, so a refused target also means that the command has no effect.
  if (file != "/dev/null" && !(is_touch && device.touch().writable())) {
    output.err("/system/bin/sh: can't create " + file + ": Permission denied\n");
    return 1;
  }
  CapturedStdout captured(output);
  // A redirection without a command, such as "> /dev/null", succeeds and captures nothing.
  int status = step.words.empty() ? 0 : run_program(step.words, device, captured);
  // One write(2) of everything the command printed, as printf does at its exit.
  if (is_touch && !captured.bytes().empty() && !device.touch().write(captured.bytes())) {
    // There is a first word here, since without a command nothing would have been captured. The
    // failed write replaces the program's own status.
    output.err(step.words.front() + ": write error: Invalid argument\n");
    status = 1;
  }
  return status;
}

}  // namespace

int run_shell_command(std::string_view line, Device& device, ShellOutput& output) {
  int status = 0;
  try {
    // The whole line is parsed before the first step runs, so a syntax error near its end still
    // means that nothing was executed.
    for (const ShellStep& step : parse_shell_script(line)) {
      // A skipped step leaves the status alone. In "test -e /x && echo a || echo b" the test gives
      // 1, "echo a" is skipped, and the 1 still lets "echo b" run.
      if (step.join == ShellStep::Join::if_ok && status != 0) continue;
      if (step.join == ShellStep::Join::if_failed && status == 0) continue;
      if (step.output_file) {
        status = run_redirected(step, device, output);
      } else if (!step.words.empty()) {
        status = run_program(step.words, device, output);
      }
    }
  } catch (const ShellSyntaxError& error) {
    output.err(std::string("/system/bin/sh: syntax error: ") + error.what() + "\n");
    // ShellSyntaxError is itself a std::exception, so its handler has to come first to give status
    // 2 rather than 1.
    status = 2;
  } catch (const std::exception& error) {
    // A fault in the app or an encoder fails this command, not the device.
    output.err(std::string("/system/bin/sh: ") + error.what() + "\n");
    status = 1;
  }
  // Also reached after a caught exception, so the event then carries the 1 or 2 set above.
  device.events().emit("shell", {{"command", std::string(line)}, {"status", status}});
  return status;
}

}  // namespace devsim
