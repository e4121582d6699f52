/*
 * Supplies game time, either real time multiplied by a speed or a value moved by hand.
 */
#include "devsim/game/game_clock.h"

#include <stdexcept>

namespace devsim::game {

ScaledClock::ScaledClock(double speed) : speed_(speed) {
  // Written as a negation so that NaN is rejected too.
  if (!(speed > 0)) throw std::invalid_argument("game speed must be greater than 0");
}

double ScaledClock::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() * speed_;
}

double ManualClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  if (seconds > 0) now_ += seconds;
}

}  // namespace devsim::game
