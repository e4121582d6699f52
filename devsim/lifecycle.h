#pragma once
// The process's one "time to end" flag, set by the exit fault or a signal.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace devsim {

class Lifecycle {
 public:
  void request_exit() {
    {
      std::lock_guard lock(mutex_);
      exit_requested_ = true;
    }
    changed_.notify_all();
  }
  bool exit_requested() const {
    std::lock_guard lock(mutex_);
    return exit_requested_;
  }
  // True when the exit was requested within `timeout`.
  bool wait_for_exit(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return exit_requested_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool exit_requested_ = false;
};

}  // namespace devsim
