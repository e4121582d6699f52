#pragma once
// SIGINT and SIGTERM turned into a call on an ordinary thread. The handler only sets a
// lock-free flag; a watcher thread looks at it every few milliseconds and calls `on_stop`
// there, where taking locks and writing lines is allowed.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ravelin::run_control {

class StopSignalWatcher {
 public:
  // Installs the handlers. Once a signal came, `on_stop` is called at every look from then on
  // (it must tolerate that), so a stop that arrives while the run is still starting is never
  // lost.
  explicit StopSignalWatcher(std::function<void()> on_stop,
                             std::chrono::milliseconds interval = std::chrono::milliseconds(20));
  StopSignalWatcher(const StopSignalWatcher&) = delete;
  StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;
  // Puts the previous handlers back and ends the watcher thread.
  ~StopSignalWatcher();

  static bool signalled();

 private:
  void watch();

  std::function<void()> on_stop_;
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  void (*previous_int_)(int) = nullptr;
  void (*previous_term_)(int) = nullptr;
  std::thread thread_;
};

}  // namespace ravelin::run_control
