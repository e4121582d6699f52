#pragma once
// Real processes for the integration tests: adb and ravelin-devsim, each with a deadline.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace devsim::testing {

struct ProcessResult {
  int exit_code = -1;  // -1 when it did not end in time and was killed
  std::string out;
  std::string err;
};

// Runs to the end with stdin from /dev/null and `env` ("NAME=value") added to ours. Output
// is collected until the program itself exits, so a daemon it leaves behind does not hold
// the call up.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A program left running in the background; killed on destruction if it still runs.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& output_path);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status once it ended within `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  void kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace devsim::testing
