#pragma once
// The state of the simulated Android device that outlives single ADB connections: display
// size, boot state, the pending capture fault, and the app running on it.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include "devsim/event_log.h"
#include "devsim/sim_app.h"
#include "devsim/touch_node.h"

namespace devsim {

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

class Device {
 public:
  Device(
      int width, int height, SimApp& app, EventLog& events,
      SteadyNow now = [] { return std::chrono::steady_clock::now(); });

  int width() const { return width_; }
  int height() const { return height_; }
  SimApp& app() { return app_; }
  EventLog& events() { return events_; }

  // sys.boot_completed reads "0" until `seconds` from now have passed.
  void boot_for(double seconds);
  bool booted() const;

  // The next capture is cut short; take_capture_fault() reports it once.
  void garble_next_capture() { garble_next_capture_ = true; }
  bool take_capture_fault() { return garble_next_capture_.exchange(false); }

  // The touchscreen node; its taps reach the app and the events log.
  TouchNode& touch() { return touch_; }

  // How fast device time runs against real time (the app's --speed), and the start-up cost of
  // each `input` command in device milliseconds.
  void set_timing(double speed, double input_cost_ms);
  double input_cost_ms() const { return input_cost_ms_; }
  // Waits `seconds` of device time, really (scaled by the speed); capped so that no command
  // holds a stream thread for long.
  void pause(double seconds) const;

 private:
  int width_;
  int height_;
  SimApp& app_;
  EventLog& events_;
  SteadyNow now_;
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point booted_at_;
  std::atomic<bool> garble_next_capture_ = false;
  TouchNode touch_;
  std::atomic<double> speed_ = 1.0;
  std::atomic<double> input_cost_ms_ = 0.0;
};

}  // namespace devsim
