/*
 * Stands in for the program's random source with answers queued beforehand. Integers and reals
 * have separate queues, used up from the front, and a request's bounds are noted before its queue
 * is looked at, so fallback answers are on record too. One mutex guards the queues and the
 * records.
 */
#pragma once
// Random source for tests: answers from a script, then falls back to lo (or a fixed choice).
#include <deque>
#include <mutex>

#include "platform/random.h"

namespace ravelin::testing {

class ScriptedRandom final : public Random {
 public:
  void push_int(std::int64_t v) {
    std::lock_guard lock(mutex_);
    ints_.push_back(v);
  }
  void push_real(double v) {
    std::lock_guard lock(mutex_);
    reals_.push_back(v);
  }
  std::int64_t uniform_int(std::int64_t lo, std::int64_t hi) override {
    std::lock_guard lock(mutex_);
    int_calls_.push_back({lo, hi});
    if (ints_.empty()) return lo;
    std::int64_t v = ints_.front();
    ints_.pop_front();
    // Keeps the answer inside the caller's range: a scripted 9 for 1 to 5 comes back as 5.
    return v < lo ? lo : (v > hi ? hi : v);
  }
  double uniform_real(double lo, double hi) override {
    std::lock_guard lock(mutex_);
    real_calls_.push_back({lo, hi});
    if (reals_.empty()) return lo;
    double v = reals_.front();
    reals_.pop_front();
    // Returned as pushed, whatever the bounds.
    return v;
  }
  struct IntCall {
    std::int64_t lo, hi;
  };
  struct RealCall {
    double lo, hi;
  };
  std::vector<IntCall> int_calls() const {
    std::lock_guard lock(mutex_);
    return int_calls_;
  }
  std::vector<RealCall> real_calls() const {
    std::lock_guard lock(mutex_);
    return real_calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::int64_t> ints_;
  std::deque<double> reals_;
  std::vector<IntCall> int_calls_;
  std::vector<RealCall> real_calls_;
};

}  // namespace ravelin::testing
