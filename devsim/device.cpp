/*
 * Holds the device's boot time and pacing, and connects touches to the app: a tap is logged and
 * then passed on, while a dropped touch is only logged. Boot state is a point in time compared
 * with now_, so nothing has to run when booting ends.
 */
#include "devsim/device.h"

#include <algorithm>
#include <thread>

namespace devsim {

Device::Device(int width, int height, SimApp& app, EventLog& events, SteadyNow now)
    : width_(width),
      height_(height),
      app_(app),
      events_(events),
      now_(std::move(now)),
      touch_(width, height) {
  // A new device counts as booted at once, since booted() compares with >=.
  booted_at_ = now_();
  touch_.on_tap([this](int x, int y) {
    events_.emit("tap", {{"x", x}, {"y", y}, {"source", "touchscreen"}});
    app_.tap(x, y);
  });
  touch_.on_drop([this](std::int32_t raw_x, std::int32_t raw_y) {
    events_.emit("touch_dropped", {{"raw_x", raw_x}, {"raw_y", raw_y}});
  });
}

void Device::set_timing(double speed, double input_cost_ms) {
  // pause() divides by the speed, so zero, negative and NaN values fall back to 1.
  speed_ = speed > 0 ? speed : 1.0;
  input_cost_ms_ = std::max(0.0, input_cost_ms);
}

void Device::pause(double seconds) const {
  constexpr double LONGEST_REAL_PAUSE = 10.0;
  // At speed 2, 3 device seconds take 1.5 real ones, and 30 are cut from 15 to 10.
  const double real = std::clamp(seconds / speed_, 0.0, LONGEST_REAL_PAUSE);
  std::this_thread::sleep_for(std::chrono::duration<double>(real));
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
