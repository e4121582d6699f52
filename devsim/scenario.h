#pragma once
// A scenario file: lines "SECONDS COMMAND ARGS", run at those times after the device started.
// Blank lines and lines starting with '#' are skipped.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <istream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace devsim {

struct ScenarioStep {
  double at_seconds = 0;
  std::string command;
  int line_number = 0;
};

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Steps in time order (ties keep the file's order). Throws ScenarioError naming the line.
std::vector<ScenarioStep> parse_scenario(std::istream& input);
std::vector<ScenarioStep> load_scenario(const std::string& path);

class ScenarioRunner {
 public:
  // Returns false when the step's command should end the run (exit).
  using Handler = std::function<bool(const ScenarioStep& step)>;

  ScenarioRunner(std::vector<ScenarioStep> steps, Handler handler);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // Times count from this call.
  void start();
  void stop();

 private:
  void run(std::chrono::steady_clock::time_point origin);

  std::vector<ScenarioStep> steps_;
  Handler handler_;
  std::mutex mutex_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace devsim
