/*
 * Turns the argument list into a filled options struct in one pass from left to right, then checks
 * which options may stand together. The first problem ends the parsing with an exception whose
 * text quotes or names the culprit, so a caller gets either a complete result or none. A repeated
 * option that takes a value overwrites the earlier one. Asking for help does not cut the pass
 * short: a wrong argument after it still throws.
 */
#include "gui_adb/run_control/headless_options.h"

#include <charconv>
#include <cmath>

#include "gui_adb/run_control/battle_report.h"

namespace ravelin::run_control {
namespace {

// Far beyond any useful speed-up; a simulator cannot keep up long before this.
constexpr double MAX_TIME_SCALE = 10'000;

// The whole text has to be consumed, so "5x" and "+5" are refused, and a number too large for 64
// bits comes back as an error instead of wrapping.
std::int64_t parse_battles(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0)
    throw HeadlessUsageError("--battles needs a whole number of 0 or more, not \"" + text + "\"");
  return value;
}

double parse_time_scale(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value) || value <= 0 || value > MAX_TIME_SCALE) {
    // The limit is typed out in this message, so a change to MAX_TIME_SCALE has to be made here
    // too.
    throw HeadlessUsageError("--time-scale needs a number above 0 and at most 10000, not \"" +
                             text + "\"");
  }
  return value;
}

}  // namespace

HeadlessOptions parse_headless_options(const std::vector<std::string>& args) {
  HeadlessOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    // Only the first "=" splits, so "--folder=/a=b" gives the name "--folder" and the value
    // "/a=b".
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name.resize(eq);
    }
    // Taking the value from the next argument moves `i` on, so the loop does not read it again as
    // an option; call this once per option.
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw HeadlessUsageError(name + " needs a value");
      return args[++i];
    };
    auto flag = [&] {
      if (inline_value) throw HeadlessUsageError(name + " takes no value");
    };
    if (name == "--folder") {
      const std::string folder = value();
      if (folder.empty()) throw HeadlessUsageError("--folder needs a folder");
      // Going through u8string makes the bytes count as UTF-8 on every platform; a plain string
      // would be read in the system's narrow encoding on Windows.
      options.folder = std::filesystem::path(std::u8string(folder.begin(), folder.end()));
    } else if (name == "--battles") {
      options.battles = parse_battles(value());
    } else if (name == "--check") {
      flag();
      options.check = true;
    } else if (name == "--server") {
      const std::string text = value();
      const auto server = parse_server_address(text);
      if (!server) throw HeadlessUsageError("--server needs HOST:PORT, not \"" + text + "\"");
      options.server = *server;
    } else if (name == "--time-scale") {
      options.time_scale = parse_time_scale(value());
    } else if (name == "--report") {
      flag();
      options.report = true;
    } else if (name == "--since") {
      const std::string date = value();
      if (!is_iso_date(date))
        throw HeadlessUsageError("--since needs a date YYYY-MM-DD, not \"" + date + "\"");
      options.since = date;
    } else if (name == "--png") {
      const std::string file = value();
      if (file.empty()) throw HeadlessUsageError("--png needs a file");
      options.png = std::filesystem::path(std::u8string(file.begin(), file.end()));
    } else if (name == "--help" || name == "-h") {
      flag();
      options.help = true;
    } else {
      // No value has been taken on this path, so args[i] is still the argument as typed, with any
      // "=" part.
      throw HeadlessUsageError("unknown argument \"" + args[i] + "\"");
    }
  }
  // Checked after the loop so that the order does not matter: "--since" may come before
  // "--report".
  if ((options.since || options.png) && !options.report)
    throw HeadlessUsageError("--since and --png go with --report");
  // `battles` is tested for being given, not for its number, so "--battles 0" is refused here as
  // well.
  if (options.report && (options.check || options.battles))
    throw HeadlessUsageError("--report runs no bot: it takes neither --check nor --battles");
  return options;
}

std::string headless_usage() {
  return "usage: ravelin-headless [--folder DIR] [--battles N] [--check] [--server HOST:PORT] "
         "[--time-scale K]\n"
         "       ravelin-headless --report [--folder DIR] [--since YYYY-MM-DD] [--png FILE]\n"
         "  --folder DIR      program folder with config_adb.json and images_adb "
         "(default: this program's folder)\n"
         "  --battles N       number of battles for this run, 0 for no limit "
         "(default: the file's \"repeat\")\n"
         "  --check           check the setup and exit\n"
         "  --server H:P      the ADB server (default 127.0.0.1:5037)\n"
         "  --time-scale K    every pause divided by K; only against a simulator sped up as "
         "much\n"
         "  --report          the battle history (logs/battles.csv): per day, per run, per hour\n"
         "  --since DATE      the report from this local day on\n"
         "  --png FILE        the report's picture of battles and loot per hour\n";
}

}  // namespace ravelin::run_control
