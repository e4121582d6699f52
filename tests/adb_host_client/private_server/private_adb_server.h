#pragma once
// Debian's real `adb` server on a private port, with its own HOME (key) and TMPDIR (log), so
// tests never touch a user's server on 5037. Stopped with kill-server when destroyed.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace ravelin::testing {

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int free_local_port();
// Whether a listener could take `port` on 127.0.0.1 right now.
bool port_bindable(int port);

class PrivateAdbServer {
 public:
  // `scan_emulator_ports`: whether the server looks for emulators on the odd ports 5555-5585
  // by itself (as a user's server does); off keeps other people's devices out of the list.
  explicit PrivateAdbServer(bool scan_emulator_ports = true);
  PrivateAdbServer(const PrivateAdbServer&) = delete;
  PrivateAdbServer& operator=(const PrivateAdbServer&) = delete;
  ~PrivateAdbServer();

  int port() const { return port_; }
  // Runs the adb command line against this server: adb -P PORT ARGS...
  ProcessResult adb(const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  std::filesystem::path home_;
  std::map<std::string, std::string> env_;
  int port_ = 0;
};

}  // namespace ravelin::testing
