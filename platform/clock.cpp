/*
 * Reads the standard clocks as fractional seconds; monotonic() uses steady_clock, so setting the
 * system time does not disturb durations measured with it.
 */
#include "platform/clock.h"

#include <thread>

namespace ravelin {

double SystemClock::monotonic() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wall() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep_for(Seconds d) {
  // A zero or negative pause returns at once.
  if (d.count() > 0) std::this_thread::sleep_for(d);
}

std::shared_ptr<Clock> system_clock() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace ravelin
