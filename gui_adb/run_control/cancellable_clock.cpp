#include "gui_adb/run_control/cancellable_clock.h"

#include <algorithm>
#include <utility>

namespace ravelin::run_control {
namespace {

// How long a cancellation may go unnoticed, in the base clock's seconds.
constexpr Seconds SLICE{0.05};

}  // namespace

CancellableClock::CancellableClock(std::shared_ptr<Clock> base) : base_(std::move(base)) {}

void CancellableClock::throw_if_cancelled() const {
  if (armed_ && cancelled_) throw RunCancelled();
}

void CancellableClock::sleep_for(Seconds d) {
  throw_if_cancelled();
  Seconds left = d;
  while (left > Seconds::zero()) {
    const Seconds slice = std::min(left, SLICE);
    base_->sleep_for(slice);
    left -= slice;
    throw_if_cancelled();
  }
}

}  // namespace ravelin::run_control
