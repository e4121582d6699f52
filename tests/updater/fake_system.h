#pragma once
// An UpdaterSystem in virtual time: sleeping moves the clock on at once, the process list
// answers from a script, starts are recorded instead of run.
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/updater_system.h"

namespace ravelin_updater::testing {

struct RecordedStart {
  std::filesystem::path program;
  std::filesystem::path working_folder;
};

class FakeSystem {
 public:
  using Clock = std::chrono::steady_clock;

  // Answers of successive process-list queries; once used up, `then_answer` for every query.
  std::deque<std::optional<bool>> process_answers;
  std::optional<bool> then_answer = false;
  std::string start_error;  // non-empty: start throws with this message

  std::vector<std::string> queried_names;
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<RecordedStart> starts;
  Clock::duration elapsed{0};

  UpdaterSystem system() {
    return UpdaterSystem{
        [this] { return Clock::time_point{} + elapsed; },
        [this](std::chrono::milliseconds d) {
          sleeps.push_back(d);
          elapsed += d;
        },
        [this](const std::string& name) {
          queried_names.push_back(name);
          if (process_answers.empty()) return then_answer;
          const std::optional<bool> answer = process_answers.front();
          process_answers.pop_front();
          return answer;
        },
        [this](const std::filesystem::path& program, const std::filesystem::path& folder) {
          if (!start_error.empty()) throw std::runtime_error(start_error);
          starts.push_back({program, folder});
        },
    };
  }
};

}  // namespace ravelin_updater::testing
