/*
 * Ties one process-wide flag to a watcher object, whose destructor undoes the constructor's steps
 * in reverse.
 */
#include "gui_adb/run_control/stop_signal.h"

#include <atomic>
#include <csignal>
#include <utility>

namespace ravelin::run_control {
namespace {

std::atomic<bool> stop_signal_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void note_stop_signal(int) { stop_signal_seen.store(true); }

}  // namespace

StopSignalWatcher::StopSignalWatcher(std::function<void()> on_stop,
                                     std::chrono::milliseconds interval)
    : on_stop_(std::move(on_stop)), interval_(interval) {
  // Cleared before the handlers go in, so a signal arriving right after them is not wiped out.
  stop_signal_seen = false;
  previous_int_ = std::signal(SIGINT, note_stop_signal);
  previous_term_ = std::signal(SIGTERM, note_stop_signal);
  thread_ = std::thread([this] { watch(); });
}

StopSignalWatcher::~StopSignalWatcher() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the watcher cannot miss the wake-up between testing ending_ and
    // waiting.
    ending_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // SIG_ERR reports a failed installation and is no handler to restore.
  std::signal(SIGINT, previous_int_ == SIG_ERR ? SIG_DFL : previous_int_);
  std::signal(SIGTERM, previous_term_ == SIG_ERR ? SIG_DFL : previous_term_);
}

bool StopSignalWatcher::signalled() { return stop_signal_seen.load(); }

void StopSignalWatcher::watch() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    wake_.wait_for(lock, interval_, [this] { return ending_; });
    if (ending_ || !stop_signal_seen.load()) continue;
    // Released so the destructor can set ending_ during the callback, though its join still waits
    // for the callback to return.
    lock.unlock();
    on_stop_();
    lock.lock();
  }
}

}  // namespace ravelin::run_control
