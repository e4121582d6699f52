#pragma once
// Time as the program sees it. Every pause and clock reading goes through a Clock, so tests can
// run hours of waiting in microseconds with FakeClock.
#include <chrono>
#include <memory>

namespace ravelin {

using Seconds = std::chrono::duration<double>;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds since an arbitrary origin: for deadlines and durations.
  virtual double monotonic() = 0;
  // Wall-clock seconds since the Unix epoch, with fraction.
  virtual double wall() = 0;
  virtual void sleep_for(Seconds d) = 0;
};

class SystemClock final : public Clock {
 public:
  double monotonic() override;
  double wall() override;
  void sleep_for(Seconds d) override;
};

// The process-wide real clock.
std::shared_ptr<Clock> system_clock();

}  // namespace ravelin
