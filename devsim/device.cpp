#include "devsim/device.h"

namespace devsim {

Device::Device(int width, int height, SimApp& app, EventLog& events, SteadyNow now)
    : width_(width), height_(height), app_(app), events_(events), now_(std::move(now)) {
  booted_at_ = now_();
}

void Device::boot_for(double seconds) {
  auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
  std::lock_guard lock(mutex_);
  booted_at_ = now_() + duration;
}

bool Device::booted() const {
  std::lock_guard lock(mutex_);
  return now_() >= booted_at_;
}

}  // namespace devsim
