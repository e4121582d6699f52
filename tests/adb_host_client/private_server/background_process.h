#pragma once
// A child process that runs beside the test (a simulated device, say) and is ended with it.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ravelin::testing {

class BackgroundProcess {
 public:
  // Starts `argv` (no shell) with its output appended to `log_file`.
  BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& log_file);
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  // Asks it to end (SIGTERM), and kills it when it takes longer than a few seconds.
  ~BackgroundProcess();

  bool running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace ravelin::testing
