/*
 * Turns the argument list into a DeviceOptions value and builds the help text. OptionReader walks
 * the words one at a time: next() yields a name, and value() must follow only for options that
 * take one. Small parsers then check each text in full, and a failed check ends the parse with a
 * UsageError that quotes the bad input. Nothing is started or opened here, so a bad command line
 * leaves only the exception behind.
 */
#include "devsim/options.h"

#include <charconv>
#include <cmath>

#include "devsim/app_factory.h"
#include "devsim/control_commands.h"
#include "devsim/subcommands.h"

namespace devsim {
namespace {

constexpr double MAX_SPEED = 1000;

// Parses one side of a size; the whole text is passed along just so the error can quote what the
// user typed.
int parse_side(std::string_view text, std::string_view whole) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use, so "900px" would read as 900
  // without the end check. Too large a number is reported through the error code, and 0 or a minus
  // value fails the range test.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > MAX_SCREEN_SIDE) {
    throw UsageError("bad size \"" + std::string(whole) + "\": expected WxH, each 1 to " +
                     std::to_string(MAX_SCREEN_SIDE));
  }
  return value;
}

std::uint16_t parse_port_option(const std::string& name, const std::string& text) {
  auto port = parse_port(text);
  if (!port) throw UsageError(name + ": \"" + text + "\" is not a port (1 to 65535)");
  return *port;
}

// Both bounds are included, so with a low of 0 this accepts zero despite its name.
double parse_positive(const std::string& name, const std::string& text, double low, double high) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "nan" and "inf". A NaN compares false with both bounds and would slip
  // through the range test, hence the isfinite check.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < low || value > high) {
    throw UsageError(name + ": \"" + text + "\" is not a number from " + std::to_string(low) +
                     " to " + std::to_string(high));
  }
  return value;
}

}  // namespace

// Call only while done() is false, as the index is not checked here. The reader keeps a reference
// to the argument vector, which must outlive it.
std::string OptionReader::next() {
  const std::string& word = args_[index_++];
  // Drops an inline value the previous option left unread, so value() cannot hand it to this one.
  inline_value_.reset();
  name_ = word;
  // Only words starting with "--" are split; a positional word such as "a=b" stays whole.
  if (is_option(word)) {
    // The split is at the first '=', so "--app-option=N=V" gives the name "--app-option" and the
    // value "N=V".
    if (auto equals = word.find('='); equals != std::string::npos) {
      name_ = word.substr(0, equals);
      inline_value_ = word.substr(equals + 1);
    }
  }
  return name_;
}

std::string OptionReader::value() {
  // The exchange empties the inline value, so it is given out once and a further call reads the
  // next argument. "--events=" counts as having a value, an empty one, and does not swallow the
  // word after it.
  if (inline_value_) return *std::exchange(inline_value_, std::nullopt);
  if (index_ >= args_.size()) throw UsageError(name_ + " needs a value");
  return args_[index_++];
}

ScreenSize parse_screen_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) {
    throw UsageError("bad size \"" + std::string(text) + "\": expected WxH");
  }
  // Only the first 'x' separates the sides: "1600x900x2" leaves "900x2" for the height, which
  // parse_side rejects.
  return {parse_side(text.substr(0, x), text), parse_side(text.substr(x + 1), text)};
}

// Accepts plain decimal digits up to the 64-bit limit. Reading into an unsigned type makes
// from_chars refuse a minus sign, so "-1" throws instead of wrapping to a huge seed.
std::uint64_t parse_seed(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw UsageError("--seed: \"" + std::string(text) + "\" is not a whole number");
  }
  return value;
}

// Options may come in any order, and a repeated one replaces the earlier value.
DeviceOptions parse_device_options(const std::vector<std::string>& args) {
  DeviceOptions options;
  OptionReader reader(args);
  while (!reader.done()) {
    const std::string name = reader.next();
    if (name == "--help" || name == "-h") {
      // Parsing goes on after this, so a bad option later on the line still throws.
      options.help = true;
    } else if (name == "--port") {
      options.port = parse_port_option(name, reader.value());
    } else if (name == "--size") {
      options.size = parse_screen_size(reader.value());
    } else if (name == "--control-port") {
      options.control_port = parse_port_option(name, reader.value());
    } else if (name == "--events") {
      options.events_path = reader.value();
      // An empty path is also the field's default, so accepting it would look the same as the
      // option not being given.
      if (options.events_path.empty()) throw UsageError("--events needs a file name");
    } else if (name == "--seed") {
      options.seed = parse_seed(reader.value());
    } else if (name == "--scenario") {
      options.scenario_path = reader.value();
      if (options.scenario_path.empty()) throw UsageError("--scenario needs a file name");
    } else if (name == "--speed") {
      // The lower bound is above zero, so the app's clock can be slowed to a hundredth but not
      // stopped.
      options.speed = parse_positive(name, reader.value(), 0.01, MAX_SPEED);
    } else if (name == "--boot") {
      options.boot_seconds = parse_positive(name, reader.value(), 0, 86400);
    } else if (name == "--app") {
      options.app = reader.value();
      if (!has_app(options.app)) throw UsageError("--app: no app named \"" + options.app + "\"");
    } else if (name == "--app-option") {
      const std::string setting = reader.value();
      const std::size_t equals = setting.find('=');
      // An empty name is refused but an empty value is fine: "N=" stores "" under N.
      if (equals == 0 || equals == std::string::npos) {
        throw UsageError("--app-option: expected NAME=VALUE, got \"" + setting + "\"");
      }
      // Settings gather across repeated options; the same name given twice keeps the last value.
      options.app_settings[setting.substr(0, equals)] = setting.substr(equals + 1);
    } else if (name == "--touch-node") {
      options.touch.node_number = static_cast<int>(parse_positive(name, reader.value(), 0, 99));
    } else if (name == "--touch-type") {
      const std::string type = reader.value();
      if (type != "a" && type != "b") throw UsageError("--touch-type: expected a or b");
      options.touch.type_b = type == "b";
    } else if (name == "--touch-x" || name == "--touch-y") {
      const std::string text = reader.value();
      auto range = parse_touch_range(text);
      if (!range)
        throw UsageError(name + ": expected MIN:MAX with MIN < MAX, got \"" + text + "\"");
      (name == "--touch-x" ? options.touch.x : options.touch.y) = *range;
    } else if (name == "--touch-writable") {
      options.touch.writable = true;
    } else if (name == "--rotation") {
      const double turns = parse_positive(name, reader.value(), 0, 3);
      // parse_positive lets 1.5 through, so comparing with the truncated number is what refuses
      // part turns.
      if (turns != static_cast<int>(turns)) throw UsageError("--rotation: expected 0, 1, 2 or 3");
      options.touch.rotation = static_cast<int>(turns);
    } else if (name == "--input-cost-ms") {
      options.input_cost_ms = parse_positive(name, reader.value(), 0, 10000);
    } else {
      throw UsageError("unknown option \"" + name + "\"");
    }
  }
  return options;
}

// The app and subcommand names are asked for at run time, but the defaults for port, size and
// speed are typed into the text and must be changed together with those in DeviceOptions.
std::string device_usage() {
  std::string apps;
  // Joins the names with a bar and none in front of the first: "a|b".
  for (const auto& name : app_names()) apps += (apps.empty() ? "" : "|") + name;
  std::string text =
      "usage: ravelin-devsim [options]\n"
      "       ravelin-devsim SUBCOMMAND ARGS...\n"
      "\n"
      "A simulated Android device for the real adb server: adb connect 127.0.0.1:PORT\n"
      "\n"
      "options:\n"
      "  --port P            ADB port on 127.0.0.1 (default 5555)\n"
      "  --size WxH          display size (default 1600x900)\n"
      "  --app NAME          what runs on the device: " +
      apps + " (default " + default_app_name() +
      ")\n"
      "  --control-port C    line-based control socket on 127.0.0.1 (answers ok / error: ...)\n"
      "  --events FILE       append one JSON object per line for everything that happens\n"
      "  --scenario FILE     timed commands, lines \"SECONDS COMMAND ARGS\"\n"
      "  --seed N            makes a run repeatable (default: drawn at random and reported)\n"
      "  --speed F           the app's clock runs F times faster (default 1)\n"
      "  --boot S            sys.boot_completed reads 0 for the first S seconds\n"
      "  --app-option N=V    a setting for the app (repeatable)\n"
      "  --touch-node N      the touchscreen is /dev/input/eventN (default 2)\n"
      "  --touch-type a|b    multi-touch protocol type (default b)\n"
      "  --touch-x MIN:MAX   raw X range (default 0:32767); --touch-y likewise\n"
      "  --touch-writable    the shell may write touch events into the node\n"
      "  --rotation R        display turned by R quarter turns (0-3, default 0)\n"
      "  --input-cost-ms MS  start-up time of each input command, in device time (default 0)\n"
      "  --help              this text\n"
      "\n"
      "control and scenario commands:\n"
      "  drop-adb            close the connections to the adb server (it reconnects)\n"
      "  offline S           refuse connections for S seconds\n"
      "  move-port P         listen on port P instead\n"
      "  boot S              report not booted for S seconds\n"
      "  garble-capture      cut the next screen capture short\n"
      "  exit                end the process\n"
      "  anything else       passed to the app (the game knows crash-game, popup)\n"
      "\n"
      "subcommands:\n";
  for (const auto& [name, usage] : subcommand_usages()) text += "  " + usage + "\n";
  return text;
}

}  // namespace devsim
