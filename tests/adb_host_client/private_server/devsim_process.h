#pragma once
// ravelin-devsim as the device of a test: started on a given ADB port with a control socket
// and an events file, ended with the object.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "tests/support/child_process.h"

namespace ravelin::testing {

struct DevsimSettings {
  int adb_port = 0;
  int width = 1600;
  int height = 900;
  std::uint64_t seed = 7;
  // The bare device's fixed picture, which devsim's frame command draws too.
  std::string app = "test-pattern";
  std::vector<std::string> extra_args = {};  // appended to the command line
};

class DevsimProcess {
 public:
  // Returns once the device's ADB port accepts connections.
  DevsimProcess(std::string executable, DevsimSettings settings);
  ~DevsimProcess();

  const DevsimSettings& settings() const { return settings_; }
  // The serial the ADB server gives it once connected over TCP.
  std::string serial() const { return "127.0.0.1:" + std::to_string(settings_.adb_port); }
  // One control command; returns the device's answer line ("ok" or "error: ...").
  std::string control(const std::string& line) const;
  // Every event written so far, of `type` when one is given.
  std::vector<nlohmann::json> events(const std::string& type = "") const;
  // The picture the device shows, 8-bit BGR, drawn by devsim's own frame command.
  cv::Mat reference_frame() const;
  bool running() { return process_->running(); }

 private:
  std::string executable_;
  DevsimSettings settings_;
  std::filesystem::path folder_;
  int control_port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

// An even free port outside 5555-5585, where the ADB server's own emulator scan never looks.
int free_even_port();
// Whether something accepts TCP connections on 127.0.0.1:port.
bool port_in_use(int port);

}  // namespace ravelin::testing
