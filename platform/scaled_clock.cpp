#include "platform/scaled_clock.h"

#include <cmath>
#include <stdexcept>

namespace ravelin {

ScaledClock::ScaledClock(std::shared_ptr<Clock> base, double factor)
    : base_(std::move(base)), factor_(factor) {
  if (!base_) throw std::invalid_argument("ScaledClock needs a clock beneath");
  if (!std::isfinite(factor_) || factor_ <= 0)
    throw std::invalid_argument("ScaledClock factor must be a finite number above 0");
  monotonic_origin_ = base_->monotonic();
  wall_origin_ = base_->wall();
}

// Both readings start where the clock beneath stood at construction and run faster from there.
double ScaledClock::monotonic() {
  return monotonic_origin_ + (base_->monotonic() - monotonic_origin_) * factor_;
}

double ScaledClock::wall() { return wall_origin_ + (base_->wall() - wall_origin_) * factor_; }

void ScaledClock::sleep_for(Seconds d) {
  if (d.count() > 0) base_->sleep_for(Seconds(d.count() / factor_));
}

}  // namespace ravelin
