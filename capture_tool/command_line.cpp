/*
 * Turns the tool's arguments into a ToolCommand, or throws UsageError with a reason to show the
 * user. A first pass takes out the options, which may stand anywhere, and collects the rest as
 * words. The second part reads the first word as the verb, then checks the word count and refuses
 * options that do not belong to it. Only the form of the arguments is judged: no file is opened
 * and no server contacted.
 */
#include "capture_tool/command_line.h"

#include <charconv>

#include <fmt/format.h>

#include "capture_tool/template_name.h"

namespace ravelin::capture {

const char* const USAGE =
    "Kullanım:\n"
    "  adb_capture_tool shot DOSYA.png\n"
    "  adb_capture_tool template AD [askerler|kahramanlar|buyuler] --rect X Y GEN YÜK [--replace]\n"
    "  adb_capture_tool points deploy_points --set \"x,y x,y ...\"\n"
    "  adb_capture_tool check\n"
    "--rect ya da --set olmadan (ya da komutsuz) pencere açılır.\n"
    "Ortak seçenekler: --folder KLASÖR (program klasörü), --server HOST:PORT (ADB sunucusu)";

namespace {

// The whole text must be the number: "12px" stops early and is refused, as are an empty text, a
// leading space or plus sign, and values too large for int. Negative numbers pass.
int whole_number(const std::string& text, const char* what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw UsageError(fmt::format("{} bir tam sayı değil: '{}'", what, text));
  return value;
}

}  // namespace

ToolCommand parse_command_line(const std::vector<std::string>& args) {
  ToolCommand command;
  std::vector<std::string> words;
  // Kept apart from the values, so that --set with an empty text still counts as given.
  bool have_rect = false, have_set = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves `i` to the option's last value after checking that enough arguments follow. For
    // "template AD --rect 1 2 3", i = 2 and 2 + 4 reaches the size of 6, so it throws. `arg` still
    // refers to the option itself, which the message names.
    auto value = [&](std::size_t count) {
      if (i + count >= args.size()) throw UsageError(arg + " için değer eksik");
      i += count;
    };
    if (arg == "--folder") {
      value(1);
      command.folder = std::filesystem::u8path(args[i]);
    } else if (arg == "--server") {
      value(1);
      const auto server = run_control::parse_server_address(args[i]);
      if (!server) throw UsageError("--server HOST:PORT olmalı: '" + args[i] + "'");
      command.server = *server;
    } else if (arg == "--rect") {
      value(4);
      // `i` now stands on the fourth value, so the four numbers are at i - 3 to i.
      command.rect = {whole_number(args[i - 3], "X"), whole_number(args[i - 2], "Y"),
                      whole_number(args[i - 1], "genişlik"), whole_number(args[i], "yükseklik")};
      have_rect = true;
    } else if (arg == "--replace") {
      command.replace = true;
    } else if (arg == "--set") {
      value(1);
      command.points = args[i];
      // Tested after the known options, so only unknown ones get here. A word with a single dash
      // is not an option and joins the words.
      have_set = true;
    } else if (arg.starts_with("--")) {
      throw UsageError("bilinmeyen seçenek: " + arg);
    } else {
      words.push_back(arg);
    }
  }
  // --folder and --server are allowed without a verb, since the window can use them too; the other
  // options need a command to act on.
  if (words.empty()) {
    if (have_rect || have_set || command.replace) throw UsageError("komut eksik");
    command.window = true;
    return command;
  }
  const std::string& verb = words[0];
  // The counts include the verb, so 2 to 3 means one or two words after it.
  auto expect_words = [&](std::size_t low, std::size_t high) {
    if (words.size() < low || words.size() > high)
      throw UsageError(fmt::format("'{}' için argüman sayısı yanlış", verb));
  };
  auto refuse = [&](bool present, const char* option) {
    if (present) throw UsageError(fmt::format("'{}' {} almaz", verb, option));
  };
  if (verb == "shot") {
    expect_words(2, 2);
    refuse(have_rect, "--rect");
    refuse(have_set, "--set");
    refuse(command.replace, "--replace");
    command.kind = CommandKind::shot;
    command.file = std::filesystem::u8path(words[1]);
  } else if (verb == "template") {
    expect_words(2, 3);
    refuse(have_set, "--set");
    command.kind = CommandKind::template_cut;
    command.name = words[1];
    if (words.size() == 3) command.subfolder = words[2];
    // The name is checked whether the window or --rect will do the cutting.
    if (const auto problem = template_name_problem(command.name))
      throw UsageError("şablon adı kabul edilmedi: " + *problem);
    if (!command.subfolder.empty())
      if (const auto problem = subfolder_problem(command.subfolder)) throw UsageError(*problem);
    command.window = !have_rect;
    // Tested once `window` is known: replacing goes only with a scripted cut.
    if (command.window && command.replace) throw UsageError("--replace yalnızca --rect ile");
  } else if (verb == "points") {
    expect_words(2, 2);
    refuse(have_rect, "--rect");
    refuse(command.replace, "--replace");
    if (words[1] != "deploy_points")
      throw UsageError("bilinmeyen nokta listesi: '" + words[1] + "' (deploy_points olmalı)");
    // Without --set the points are to be chosen in the window; their text is passed on unparsed.
    command.window = !have_set;
    command.kind = CommandKind::points;
  } else if (verb == "check") {
    expect_words(1, 1);
    refuse(have_rect, "--rect");
    refuse(have_set, "--set");
    refuse(command.replace, "--replace");
    command.kind = CommandKind::check;
  } else {
    throw UsageError("bilinmeyen komut: " + verb);
  }
  return command;
}

}  // namespace ravelin::capture
