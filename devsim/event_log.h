#pragma once
// Ground truth: one JSON object per line for everything that happens on the simulated device.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace devsim {

class EventLog {
 public:
  EventLog() = default;
  // An empty path writes nothing.
  explicit EventLog(const std::string& path);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Adds "t" (seconds since the log was opened) and "type", then writes and flushes the line.
  void emit(const std::string& type, nlohmann::json fields = nlohmann::json::object());

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace devsim
