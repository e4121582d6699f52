/*
 * Reads timed commands from text and plays them back on a thread of their own. Parsing yields
 * steps sorted by time; the runner then waits for each step's due time, counted from one common
 * origin, and passes it to the handler. The waiter, the handler or stop() can end the run early,
 * and the mutex guards the stop flag that the caller and the thread share.
 */
#include "devsim/scenario.h"

#include <algorithm>
#include <fstream>

#include "devsim/control_commands.h"

namespace devsim {

std::vector<ScenarioStep> parse_scenario(std::istream& input) {
  std::vector<ScenarioStep> steps;
  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    // Files with Windows line ends leave a carriage return that would otherwise become part of the
    // command.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::size_t time_end = line.find_first_of(" \t", first);
    // With no blank after the time, time_end is npos and substr takes the rest of the line; the
    // missing command is reported below.
    const std::string time = line.substr(first, time_end - first);
    auto seconds = parse_seconds(time);
    if (!seconds) {
      throw ScenarioError("line " + std::to_string(number) + ": \"" + time +
                          "\" is not a time in seconds (0 to 86400)");
    }
    const std::size_t command_start =
        time_end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", time_end);
    if (command_start == std::string::npos) {
      throw ScenarioError("line " + std::to_string(number) + ": no command after the time");
    }
    std::string command = line.substr(command_start);
    command.erase(command.find_last_not_of(" \t") + 1);
    steps.push_back({*seconds, std::move(command), number});
  }
  // The sort must be stable so that steps with equal times keep the file's order.
  std::stable_sort(steps.begin(), steps.end(), [](const ScenarioStep& a, const ScenarioStep& b) {
    return a.at_seconds < b.at_seconds;
  });
  return steps;
}

std::vector<ScenarioStep> load_scenario(const std::string& path) {
  std::ifstream input(path);
  if (!input) throw ScenarioError("cannot read scenario file " + path);
  try {
    return parse_scenario(input);
  } catch (const ScenarioError& error) {
    throw ScenarioError(path + ": " + error.what());
  }
}

ScenarioRunner::ScenarioRunner(std::vector<ScenarioStep> steps, Handler handler, Waiter waiter)
    : steps_(std::move(steps)), handler_(std::move(handler)), waiter_(std::move(waiter)) {
  if (!waiter_) waiter_ = [this](Clock::time_point due) { return wait_for_real(due); };
}

ScenarioRunner::~ScenarioRunner() { stop(); }

void ScenarioRunner::start(Clock::time_point origin) {
  // A second start is ignored until the first run has been joined, as assigning over a joinable
  // thread would terminate the process.
  if (thread_.joinable()) return;
  thread_ = std::thread([this, origin] { run(origin); });
}

void ScenarioRunner::join() {
  if (thread_.joinable()) thread_.join();
}

// Must not be called from the handler: that runs on the runner's thread, which would then join
// itself.
void ScenarioRunner::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_requested_.notify_all();
  join();
}

bool ScenarioRunner::wait_for_real(Clock::time_point due) {
  std::unique_lock lock(mutex_);
  return !stop_requested_.wait_until(lock, due, [&] { return stopping_; });
}

void ScenarioRunner::run(Clock::time_point origin) {
  for (const auto& step : steps_) {
    // Due times count from the origin, not from the previous step, so a slow handler does not push
    // back later steps; overdue ones run at once.
    const auto due = origin + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(step.at_seconds));
    if (!waiter_(due)) return;
    {
      // A waiter supplied by the caller may know nothing of stop(), so the flag is read again. The
      // lock is released before the handler runs, letting stop() set the flag meanwhile.
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (!handler_(step)) return;
  }
}

}  // namespace devsim
