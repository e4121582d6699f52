#pragma once
// Helper programs of the tests (openssl, minisign, python3, the release tool), run without a
// shell.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ravelin::update::testing {

struct CommandResult {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs argv[0] (searched on PATH) to its end, with standard input from /dev/null.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::filesystem::path& working_dir = {});
// Like run_command, but throws with the output when the status is not 0.
std::string run_checked(const std::vector<std::string>& argv,
                        const std::filesystem::path& working_dir = {});

// A program that runs beside the test, its output going to `log_file`; stopped (SIGTERM, then
// SIGKILL after a grace time) when the object goes.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& log_file);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Whether it has ended (reaped then).
  bool has_ended();

 private:
  pid_t pid_ = -1;
};

}  // namespace ravelin::update::testing
