/*
 * Runs one text command and records its outcome. execute() splits the line at whitespace, hands
 * the name and arguments to apply(), turns exceptions into error results and emits one event
 * either way. apply() tries the device's own commands first and passes other names to the app, so
 * a name handled here does not reach the app even when its arguments are wrong.
 */
#include "devsim/control_commands.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace devsim {
namespace {

constexpr double MAX_SECONDS = 86400;

std::vector<std::string> split_blanks(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream stream{std::string(line)};
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

ControlResult failure(std::string error) { return {false, std::move(error), false}; }

}  // namespace

std::optional<double> parse_seconds(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "2.5" passes, while "2.5s", "" and " 3" give nothing.
  // from_chars also reads "inf" and "nan", hence the finite check.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0 || value > MAX_SECONDS) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Parsed into a wider type first, so 70000 is seen as too large instead of wrapping to 4464 in
  // 16 bits.
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

ControlResult ControlCommands::execute(std::string_view raw_line, std::string_view source) {
  const auto words = split_blanks(raw_line);
  std::string line;
  // Rejoined with single blanks, so "  popup   a" becomes "popup a" for the app and the error
  // event.
  for (const auto& word : words) line += (line.empty() ? "" : " ") + word;
  // An empty line has no first word to skip, and begin() + 1 would then step past the end.
  const std::vector<std::string> args(words.empty() ? words.end() : words.begin() + 1, words.end());

  ControlResult result;
  // An exception from a command, the app's own included, becomes an error answer and leaves the
  // calling thread running.
  try {
    result = words.empty() ? failure("empty command") : apply(words[0], args, line);
  } catch (const std::exception& error) {
    result = failure(error.what());
  }
  if (result.ok) {
    device_.events().emit("fault",
                          {{"fault", words[0]}, {"args", args}, {"source", std::string(source)}});
  } else {
    device_.events().emit(
        "command_error",
        {{"command", line}, {"error", result.error}, {"source", std::string(source)}});
  }
  return result;
}

ControlResult ControlCommands::apply(const std::string& name, const std::vector<std::string>& args,
                                     const std::string& line) {
  auto no_arguments = [&]() -> std::optional<ControlResult> {
    if (args.empty()) return std::nullopt;
    return failure(name + " takes no arguments");
  };
  if (name == "drop-adb") {
    if (auto bad = no_arguments()) return *bad;
    server_.drop_connections();
    return {};
  }
  if (name == "exit") {
    if (auto bad = no_arguments()) return *bad;
    return {true, "", true};
  }
  if (name == "garble-capture") {
    if (auto bad = no_arguments()) return *bad;
    device_.garble_next_capture();
    return {};
  }
  if (name == "offline" || name == "boot") {
    // Stays empty for a wrong argument count as well as for a bad number, so both end in the usage
    // message.
    std::optional<double> seconds;
    if (args.size() == 1) seconds = parse_seconds(args[0]);
    if (!seconds) return failure("usage: " + name + " SECONDS (0 to 86400)");
    if (name == "offline") {
      server_.go_offline(*seconds);
    } else {
      device_.boot_for(*seconds);
    }
    return {};
  }
  if (name == "move-port") {
    std::optional<std::uint16_t> port;
    if (args.size() == 1) port = parse_port(args[0]);
    if (!port) return failure("usage: move-port PORT (1 to 65535)");
    server_.move_to(*port);
    return {};
  }
  // The app gets the whole line, name included, and its false is reported as an unknown command.
  if (device_.app().control(line)) return {};
  return failure("unknown command: " + name);
}

}  // namespace devsim
