// ravelin-read: the engine's readings on picture files, to see what it sees.
//
//   ravelin-read loot FRAME.png [FRAME.png ...]      GOLD ELIXIR DARK, one line per file
//   ravelin-read find FRAME.png TEMPLATE.png [THRESHOLD]   X Y SCORE, or none SCORE
//   ravelin-read count FRAME.png CX CY W H             the unit count on a card
//   ravelin-read warning FRAME.png                     true or false: the red warning
//
// Exit status 0; 1 with a one-line message when a file cannot be read or a reading fails;
// 2 for a malformed command line.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <opencv2/imgcodecs.hpp>

#include "bot_engine_adb/image_io.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "bot_engine_adb/screen/unit_count.h"
#include "bot_engine_adb/screen/warning_reading.h"
#include "bot_engine_adb/template_catalogue.h"

namespace {

using namespace ravelin;

constexpr double DEFAULT_THRESHOLD = 0.75;

constexpr const char* USAGE =
    "usage: ravelin-read loot FRAME.png [FRAME.png ...]\n"
    "       ravelin-read find FRAME.png TEMPLATE.png [THRESHOLD]\n"
    "       ravelin-read count FRAME.png CX CY W H\n"
    "       ravelin-read warning FRAME.png\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

cv::Mat load(const std::string& file, const char* what) {
  cv::Mat image = read_image(std::filesystem::path(file), cv::IMREAD_COLOR);
  if (image.empty()) throw ReadError(fmt::format("cannot read {} '{}'", what, file));
  return image;
}

int whole_number(std::string_view text, const char* name) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError(fmt::format("{} must be a whole number, not '{}'", name, text));
  }
  return value;
}

double fraction(std::string_view text, const char* name) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError(fmt::format("{} must be a number, not '{}'", name, text));
  }
  return value;
}

void expect_arguments(const std::vector<std::string>& args, std::size_t min, std::size_t max) {
  if (args.size() < min || args.size() > max) throw UsageError("wrong number of arguments");
}

void loot(const std::vector<std::string>& files, OcrReader& ocr) {
  if (files.empty()) throw UsageError("loot needs at least one frame");
  for (const std::string& file : files) {
    const Loot values = read_resources(load(file, "frame"), default_loot_regions(), ocr);
    fmt::print("{} {} {}\n", values.gold, values.elixir, values.dark);
    std::fflush(stdout);
  }
}

void find(const std::vector<std::string>& args) {
  expect_arguments(args, 2, 3);
  const double threshold = args.size() == 3 ? fraction(args[2], "THRESHOLD") : DEFAULT_THRESHOLD;
  const cv::Mat frame = load(args[0], "frame");
  const cv::Mat templ = load(args[1], "template");
  if (templ.cols > frame.cols || templ.rows > frame.rows) {
    throw ReadError(fmt::format("template '{}' ({}x{}) is larger than frame '{}' ({}x{})", args[1],
                                templ.cols, templ.rows, args[0], frame.cols, frame.rows));
  }
  const TemplateHit hit = locate_template(frame, templ);
  if (hit.score >= threshold) {
    fmt::print("{} {} {:.6f}\n", hit.centre.x, hit.centre.y, hit.score);
  } else {
    fmt::print("none {:.6f}\n", hit.score);
  }
}

void count(const std::vector<std::string>& args, OcrReader& ocr) {
  expect_arguments(args, 5, 5);
  const cv::Point centre(whole_number(args[1], "CX"), whole_number(args[2], "CY"));
  const cv::Size card(whole_number(args[3], "W"), whole_number(args[4], "H"));
  if (card.width <= 0 || card.height <= 0) throw UsageError("W and H must be above 0");
  fmt::print("{}\n", read_unit_count(load(args[0], "frame"), centre, card, ocr));
}

void warning(const std::vector<std::string>& args, OcrReader& ocr) {
  expect_arguments(args, 1, 1);
  const bool shown = warning_shown(load(args[0], "frame"), FARKLI_BIRIM_REGION, ocr);
  fmt::print("{}\n", shown ? "true" : "false");
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("no command");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  TesseractOcr ocr;
  if (command == "loot") {
    loot(rest, ocr);
  } else if (command == "find") {
    find(rest);
  } else if (command == "count") {
    count(rest, ocr);
  } else if (command == "warning") {
    warning(rest, ocr);
  } else {
    throw UsageError("unknown command '" + command + "'");
  }
  return 0;
}

// Library errors (OpenCV's above all) can span lines; the caller gets one.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The OpenMP limit takes a second start of the process; only the commands that read text need it.
bool reads_text(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string_view command = argv[1];
  return command == "loot" || command == "count" || command == "warning";
}

}  // namespace

int main(int argc, char** argv) {
  if (reads_text(argc, argv)) ravelin::ensure_single_thread_ocr(argc, argv);
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "ravelin-read: %s\n%s", e.what(), USAGE);
    return 2;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "ravelin-read: %s\n", one_line(e.what()).c_str());
    return 1;
  }
}
