#pragma once
// Taps written straight into the touchscreen's evdev node when the device lets the shell do it,
// `input tap` otherwise. `input` starts a Java VM on every call (about half a second on an
// emulator); a written tap costs one shell command and the hold.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "adb_bridge/input_frames.h"
#include "adb_bridge/touch_device.h"
#include "adb_bridge/touch_mapping.h"

namespace ravelin::touch {

// Output of a command started now and collected later.
class PendingOutput {
 public:
  virtual ~PendingOutput() = default;
  // What the command wrote until it ended or the start's time budget ran out.
  virtual std::string collect() = 0;
};

// The shell access the fast tap needs; the host client's device gives it.
class TouchShell {
 public:
  virtual ~TouchShell() = default;
  // Throws when the device cannot be reached.
  virtual std::string run(const std::string& command) = 0;
  virtual std::unique_ptr<PendingOutput> start(const std::string& command, double budget_s) = 0;
};

struct TouchProbe {
  std::string android_release;
  std::string abi;
  std::optional<int> record_size;
  std::optional<TouchDevice> touchscreen;
  bool writable = false;
  TouchGeometry geometry;
  std::string problem;  // why the fast path cannot be used; empty when it can
  bool usable() const { return problem.empty(); }
};

// Asks the device, one shell command per question. A device that cannot be reached throws.
TouchProbe probe_touch(TouchShell& shell);

struct HealthCheck {
  bool passed = false;
  std::string detail;
};

// One tap just outside the display, which Android drops, confirmed by the events a parallel
// `getevent` sees on the node. Tried twice: the listener may open the node after the write.
HealthCheck check_fast_tap(TouchShell& shell, const TouchProbe& probe);

std::string describe_probe(const TouchProbe& probe);

// Longer than one 60 Hz frame, so a game that samples its touches once a frame still sees the
// finger down. `input tap` injects its down and up at the same instant and games take it, so
// nothing longer is needed, and a longer hold would bound the stack's drop rate.
inline constexpr double TAP_HOLD_SECONDS = 0.02;

// The tap of one device handle. The probe and the health check run at the first tap; after any
// failure of a written tap the handle stays on `input tap`.
class TapPath {
 public:
  explicit TapPath(TouchShell& shell) : shell_(shell) {}
  void tap(int x, int y);
  // Probes now when not yet done; for reports.
  bool fast();
  // "tap path: input tap (REASON)" or "tap path: written touch events (REASON)".
  std::string description();
  TouchProbe probe();

 private:
  void choose_locked();
  bool write_tap_locked(int x, int y);

  TouchShell& shell_;
  std::mutex mutex_;
  bool chosen_ = false;
  bool fast_ = false;
  TouchProbe probe_;
  std::string reason_;
  std::int32_t next_tracking_id_ = 1;
};

}  // namespace ravelin::touch
