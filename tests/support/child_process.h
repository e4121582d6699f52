#pragma once
// Programs the tests start: run to their end with every wait bounded, or left running beside
// the test with their output going to a file. No shell: argv[0] is a path or is searched on
// PATH; standard input comes from /dev/null.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ravelin::testing {

// Variables added to the test's own environment, replacing any of the same name.
using Environment = std::map<std::string, std::string>;

struct RunOptions {
  Environment env;
  std::chrono::milliseconds timeout = std::chrono::minutes(2);
  bool merge_err = false;  // standard error into `out`, in the order written

  RunOptions& with_env(Environment variables) {
    env = std::move(variables);
    return *this;
  }
  RunOptions& within(std::chrono::milliseconds limit) {
    timeout = limit;
    return *this;
  }
  RunOptions& merging_err() {
    merge_err = true;
    return *this;
  }
};

struct ProcessResult {
  // The exit status; 128 + the signal's number when a signal ended it; -1 when it did not end
  // within its time and was killed.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Output is collected until the program itself exits, so a daemon it leaves behind holding
// the pipes does not hold the call up.
ProcessResult run_process(const std::vector<std::string>& argv, const RunOptions& options = {});

// Standard output; throws with both outputs when the exit status is not 0.
std::string run_checked(const std::vector<std::string>& argv, const RunOptions& options = {});

struct ChildOptions {
  // How the object ends a child that still runs: at once (SIGKILL), or with SIGTERM and a few
  // seconds' grace before SIGKILL, for servers that clean up after themselves.
  enum class Ending { kill, terminate };

  Environment env;
  bool append = false;  // to the output file instead of replacing it
  Ending ending = Ending::kill;

  ChildOptions& with_env(Environment variables) {
    env = std::move(variables);
    return *this;
  }
  ChildOptions& appending() {
    append = true;
    return *this;
  }
  ChildOptions& ending_gently() {
    ending = Ending::terminate;
    return *this;
  }
};

class ChildProcess {
 public:
  // Standard output and error both go to `output`.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output,
               ChildOptions options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) const;
  // The exit status (as in ProcessResult) once it has ended; never waits.
  std::optional<int> poll();
  bool running() { return !poll(); }
  // The exit status once it ended within `limit`; it is left running otherwise.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
  // The exit status, or -1 when it has not ended within `limit` (it is then killed).
  int wait(std::chrono::milliseconds limit);
  void kill();

  // What it has written so far.
  std::vector<std::string> lines() const;
  std::string output_text() const;
  bool printed(const std::string& prefix) const;
  // Waits until a line beginning with `prefix` appeared; false at the deadline or when the
  // child ended without it.
  bool wait_for_line(const std::string& prefix, std::chrono::milliseconds limit);

 private:
  void end_gently();

  std::filesystem::path output_;
  ChildOptions::Ending ending_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace ravelin::testing
