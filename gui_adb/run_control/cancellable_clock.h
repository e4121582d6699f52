#pragma once
// A clock whose pauses can be cut short: while cancellation is armed, a cancelled clock's
// sleep_for throws RunCancelled. The connection phase of a run waits minutes for the emulator
// and looks at no run flag; this lets a stop request end it within a fraction of a second.
#include <atomic>
#include <memory>
#include <stdexcept>

#include "platform/clock.h"

namespace ravelin::run_control {

class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("durduruldu") {}
};

class CancellableClock final : public Clock {
 public:
  explicit CancellableClock(std::shared_ptr<Clock> base);

  double monotonic() override { return base_->monotonic(); }
  double wall() override { return base_->wall(); }
  // Sleeps on the base clock in short slices, looking for a cancellation between them.
  void sleep_for(Seconds d) override;

  // Any thread. Without arming, a cancellation is remembered but pauses run their full length.
  void set_armed(bool armed) { armed_ = armed; }
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 private:
  void throw_if_cancelled() const;

  std::shared_ptr<Clock> base_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> cancelled_{false};
};

}  // namespace ravelin::run_control
