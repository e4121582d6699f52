/*
 * Builds a simulated device inside the test process, with a clock that moves when a test advances
 * it, and runs shell lines against it. A line goes through run_shell_command to the device; app
 * calls land in a recorder that keeps taps and swipes and forwards the rest to the test pattern.
 * Logged events go to a file in the temp directory with one JSON value per line. Tests then
 * compare the captured streams, the recorded input and the parsed events.
 */
#pragma once
// A device with a test-pattern app, virtual time and an events file, for tests that run shell
// commands without a connection.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devsim/app_factory.h"
#include "devsim/device.h"
#include "devsim/event_log.h"
#include "devsim/shell_commands.h"
#include "devsim/test_pattern_app.h"

namespace devsim::testing {

struct CapturedOutput final : ShellOutput {
  std::string out_bytes;
  std::string err_bytes;
  void out(std::string_view bytes) override { out_bytes.append(bytes); }
  void err(std::string_view bytes) override { err_bytes.append(bytes); }
};

struct ShellRun {
  int status;
  std::string out;
  std::string err;
};

// The test pattern plus a record of what reached the app.
class RecordingApp final : public SimApp {
 public:
  explicit RecordingApp(const AppOptions& options) : pattern_(options) {}
  cv::Mat frame() override { return pattern_.frame(); }
  // Taps and swipes end here and are not passed on to pattern_, so a test sees exactly the
  // integers the device delivered.
  void tap(int x, int y) override { taps.push_back({x, y}); }
  void swipe(int x1, int y1, int x2, int y2, int ms) override {
    swipes.push_back({x1, y1, x2, y2, ms});
  }
  std::optional<int> pid_of(const std::string& package) override {
    return pattern_.pid_of(package);
  }
  void launch(const std::string& package) override { pattern_.launch(package); }
  bool control(const std::string& line) override { return pattern_.control(line); }

  std::vector<std::vector<int>> taps;
  std::vector<std::vector<int>> swipes;

 private:
  TestPatternApp pattern_;
};

inline AppOptions pattern_options(int width, int height, std::uint64_t seed, EventLog* events) {
  AppOptions options;
  options.name = TEST_PATTERN_APP;
  options.width = width;
  options.height = height;
  options.seed = seed;
  options.events = events;
  return options;
}

// The process id keeps test processes running side by side apart, and the counter separates calls
// within one process: stem "a" in process 42 gives "a-42-1", then "a-42-2".
inline std::filesystem::path unique_temp_path(const std::string& stem) {
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

// Reads the whole file again on each call, while the log is still alive, so it relies on events
// having reached the file by then. A missing file gives an empty list; a blank or half-written
// line makes parse throw.
inline std::vector<nlohmann::json> read_events(const std::filesystem::path& path) {
  std::vector<nlohmann::json> events;
  std::ifstream input(path);
  for (std::string line; std::getline(input, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

inline std::vector<nlohmann::json> events_of_type(const std::filesystem::path& path,
                                                  const std::string& type) {
  std::vector<nlohmann::json> found;
  for (auto& event : read_events(path)) {
    if (event["type"] == type) found.push_back(event);
  }
  return found;
}

class DeviceFixture : public ::testing::Test {
 protected:
  static constexpr int WIDTH = 64 * 5;
  static constexpr int HEIGHT = 64 * 3;
  static constexpr std::uint64_t SEED = 11;

  DeviceFixture()
      : events_path_(unique_temp_path("devsim-events")),
        events_(events_path_.string()),
        app_(pattern_options(WIDTH, HEIGHT, SEED, &events_)),
        device_(WIDTH, HEIGHT, app_, events_, [this] { return now_; }) {}
  ~DeviceFixture() override { std::filesystem::remove(events_path_); }

  ShellRun shell(std::string_view line) {
    CapturedOutput output;
    int status = run_shell_command(line, device_, output);
    return {status, output.out_bytes, output.err_bytes};
  }
  void advance(std::chrono::milliseconds by) { now_ += by; }

  // Declaration order matters: members are built from top to bottom and destroyed in reverse. The
  // log needs its path, the app holds a pointer to the log, and the device uses both.
  std::chrono::steady_clock::time_point now_{};
  std::filesystem::path events_path_;
  EventLog events_;
  RecordingApp app_;
  Device device_;
};

}  // namespace devsim::testing
