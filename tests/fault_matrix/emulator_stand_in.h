#pragma once
// ravelin-devsim standing in for the emulator player: reached through a link of its own name,
// so the engine's "is the player running" finds this test's device and nobody else's, and
// started with the same arguments whether the test starts it or the engine's restart does.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "platform/tcp_socket.h"
#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"

namespace ravelin::testing {

class EmulatorStandIn {
 public:
  EmulatorStandIn(const std::filesystem::path& folder, int adb_port, double speed,
                  std::vector<std::string> game_options)
      : folder_(folder), adb_port_(adb_port) {
    name_ = "fmemu" + std::to_string(::getpid());
    link_ = folder_ / name_;
    std::filesystem::create_symlink(RAVELIN_DEVSIM_PATH, link_);
    control_port_ = free_local_port();
    args_ = {"--port",         std::to_string(adb_port_),
             "--control-port", std::to_string(control_port_),
             "--events",       (folder_ / "events.jsonl").string(),
             "--seed",         "7",
             "--app",          "game",
             "--speed",        std::to_string(speed)};
    for (const std::string& option : game_options) {
      args_.push_back("--app-option");
      args_.push_back(option);
    }
  }
  EmulatorStandIn(const EmulatorStandIn&) = delete;
  EmulatorStandIn& operator=(const EmulatorStandIn&) = delete;
  ~EmulatorStandIn() {
    // Every device this test started, the engine's relaunches too, found by their own link.
    for (pid_t pid : pids()) ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pids().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (pid_t pid : pids()) ::kill(pid, SIGKILL);
  }

  // Starts the device as the engine's launch would; returns once it accepts connections.
  void launch() {
    platform::launch_detached(link_, args_, folder_);
    wait_until_up(std::chrono::seconds(15));
  }
  bool wait_until_up(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (port_in_use(control_port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The emulator overrides that make the engine start and look for this device.
  std::map<std::string, std::string> environment() const {
    std::string args;
    for (const std::string& a : args_) args += (args.empty() ? "" : " ") + a;
    return {{"RAVELIN_EMULATOR_EXE", link_.string()},
            {"RAVELIN_EMULATOR_ARGS", args},
            {"RAVELIN_EMULATOR_PROCESS", name_}};
  }

  // One control command; the device's answer, or the error that kept it from answering.
  std::string control(const std::string& line) const {
    try {
      const auto deadline = platform::deadline_after(10);
      auto socket = platform::TcpSocket::connect("127.0.0.1", control_port_, deadline);
      socket.write_all(line + "\n", deadline);
      std::string answer;
      char c = 0;
      while (socket.read_some(&c, 1, deadline) == 1 && c != '\n') answer += c;
      return answer;
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  }

  std::vector<nlohmann::json> events(const std::string& type = "") const {
    std::vector<nlohmann::json> out;
    std::ifstream in(folder_ / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      auto event = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
      if (event.is_discarded()) continue;  // a line still being written
      if (type.empty() || event.value("type", "") == type) out.push_back(event);
    }
    return out;
  }

  std::string serial() const { return "127.0.0.1:" + std::to_string(adb_port_); }
  // The processes started through the link, by id.
  std::vector<pid_t> pids() const {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream cmdline(entry.path() / "cmdline");
      std::string argv0;
      std::getline(cmdline, argv0, '\0');
      if (argv0 == link_.string()) found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
  }

 private:
  std::filesystem::path folder_;
  int adb_port_;
  std::string name_;
  std::filesystem::path link_;
  int control_port_ = 0;
  std::vector<std::string> args_;
};

// A free odd port of the emulator range 5555-5585 other than `except`.
inline int free_emulator_port(int except = 0) {
  for (int port = 5557; port <= 5585; port += 2)
    if (port != except && port_bindable(port) && !port_in_use(port)) return port;
  throw std::runtime_error("no free port in 5555-5585");
}

}  // namespace ravelin::testing
