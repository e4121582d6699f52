#pragma once
// Virtual time for tests: sleep_for advances at once and is recorded.
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace ravelin::testing {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(double start_wall = 1'800'000'000.0) : wall_origin_(start_wall) {}

  double monotonic() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  double wall() override {
    std::lock_guard lock(mutex_);
    return wall_origin_ + now_;
  }
  void sleep_for(Seconds d) override {
    std::function<void(double)> hook;
    {
      std::lock_guard lock(mutex_);
      if (d.count() > 0) now_ += d.count();
      sleeps_.push_back(d.count());
      hook = on_sleep_;
    }
    if (hook) hook(d.count());
  }

  // Moves time on without a recorded sleep (a slow device operation, say).
  void advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ += seconds;
  }
  // Called after every sleep with its length, outside the clock's lock: lets a test act
  // "while the program waits".
  void set_on_sleep(std::function<void(double)> hook) {
    std::lock_guard lock(mutex_);
    on_sleep_ = std::move(hook);
  }
  std::vector<double> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  double total_slept() const {
    std::lock_guard lock(mutex_);
    double sum = 0;
    for (double s : sleeps_) sum += s > 0 ? s : 0;
    return sum;
  }
  double elapsed() const {
    std::lock_guard lock(mutex_);
    return now_;
  }

 private:
  mutable std::mutex mutex_;
  double wall_origin_;
  double now_ = 0;
  std::vector<double> sleeps_;
  std::function<void(double)> on_sleep_;
};

}  // namespace ravelin::testing
