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
  using Clock = std::chrono::steady_clock;
  // Returns false when the step's command should end the run (exit).
  using Handler = std::function<bool(const ScenarioStep& step)>;
  // Waits until `due`; false when the run should stop instead. The default waits for real and
  // wakes early on stop().
  using Waiter = std::function<bool(Clock::time_point due)>;

  ScenarioRunner(std::vector<ScenarioStep> steps, Handler handler, Waiter waiter = nullptr);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // Step times count from `origin`.
  void start(Clock::time_point origin = Clock::now());
  // Waits until every step has run (or the run ended early).
  void join();
  void stop();

 private:
  void run(Clock::time_point origin);
  bool wait_for_real(Clock::time_point due);

  std::vector<ScenarioStep> steps_;
  Handler handler_;
  Waiter waiter_;
  std::mutex mutex_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace devsim
