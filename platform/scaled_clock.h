#pragma once
// A clock on which time runs `factor` times faster than on the clock beneath: every sleep is
// that much shorter and the readings advance that much faster, so durations measured against
// it agree with the waits taken on it. For end-to-end runs against a sped-up simulator.
#include <memory>

#include "platform/clock.h"

namespace ravelin {

class ScaledClock final : public Clock {
 public:
  // Throws std::invalid_argument unless factor is finite and greater than 0.
  ScaledClock(std::shared_ptr<Clock> base, double factor);

  double monotonic() override;
  double wall() override;
  void sleep_for(Seconds d) override;

  double factor() const { return factor_; }

 private:
  std::shared_ptr<Clock> base_;
  double factor_;
  double monotonic_origin_;
  double wall_origin_;
};

}  // namespace ravelin
