/*
 * Decides once per device handle whether taps can be written to the touchscreen node, and sends
 * them that way or through `input tap`. The first use of a TapPath runs probe_touch, then
 * check_fast_tap if the probe found no problem, and keeps the outcome with its reason. A written
 * tap maps display pixels to axis values, encodes the down and up frames and expects FAST_TAP_DONE
 * back. The first written tap that fails turns the fast path off for good. mutex_ covers the
 * choice and each tap, so taps of one handle do not interleave.
 */
#include "adb_bridge/fast_tap.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "adb_bridge/host_protocol.h"
#include "platform/plain_text.h"

namespace ravelin::touch {
namespace {

constexpr double HEALTH_CHECK_BUDGET_S = 3.0;
constexpr int HEALTH_CHECK_TRIES = 2;

// A value one step beyond the axis: the kernel passes it on, Android drops the touch.
std::int32_t outside(AxisRange range) {
  // An axis of 0..32767 gives 32768. If max is already INT32_MAX, adding one would overflow, so
  // the value below min is used instead.
  return range.max < INT32_MAX ? range.max + 1 : range.min - 1;
}

std::string event_line(const InputEvent& e) {
  // The value is printed as unsigned because getevent shows the raw 32 bits: -1 appears as
  // ffffffff.
  return fmt::format("{:04x} {:04x} {:08x}", e.type, e.code, static_cast<std::uint32_t>(e.value));
}

}  // namespace

// Fills in as much as it can, so that a report is useful even when `problem` is set. A probe with
// an empty problem has both touchscreen and record_size, which check_fast_tap and write_tap_locked
// dereference without a test.
TouchProbe probe_touch(TouchShell& shell) {
  TouchProbe probe;
  probe.android_release = std::string(trim(shell.run("getprop ro.build.version.release")));
  probe.abi = std::string(trim(shell.run("getprop ro.product.cpu.abi")));
  probe.record_size = record_size_for_abi(probe.abi);
  probe.touchscreen = find_touchscreen(shell.run("getevent -p"));
  if (!probe.touchscreen) {
    probe.problem = "no touchscreen in getevent -p";
    return probe;
  }
  const TouchDevice& device = *probe.touchscreen;
  // test prints nothing, so the echo turns its exit status into text. Any other output, such as an
  // error message, counts as not writable.
  probe.writable = trim(shell.run("test -w " + device.node + " && echo yes || echo no")) == "yes";
  probe.geometry.x = device.x;
  probe.geometry.y = device.y;
  probe.geometry.rotation = parse_surface_orientation(shell.run("dumpsys input"));
  // Run outside the try: an unreachable device throws to the caller, while an answer that cannot
  // be parsed becomes a problem of the probe.
  const std::string wm_size = shell.run("wm size");
  try {
    DisplaySize size = host_protocol::parse_wm_size(wm_size);
    probe.geometry.natural_width = size.width;
    probe.geometry.natural_height = size.height;
  } catch (const std::runtime_error& error) {
    probe.problem = std::string("display size unknown: ") + error.what();
    return probe;
  }
  if (!probe.record_size) {
    probe.problem = "unknown CPU ABI \"" + probe.abi + "\"";
  } else if (!probe.writable) {
    probe.problem = device.node + " is not writable by the shell";
  }
  return probe;
}

namespace {

// The events getevent printed to a line end, one "tttt cccc vvvvvvvv" per line, carriage
// returns dropped: a line cut off when the listener ended is no event.
std::vector<std::string> event_lines(std::string text) {
  text.erase(text.find_last_of('\n') + 1);  // npos + 1 is 0: no line end, no line
  std::erase(text, '\r');
  std::vector<std::string> lines;
  for (std::string_view line : split_lines(text)) lines.emplace_back(line);
  return lines;
}

}  // namespace

// Needs a usable probe. Passing takes both the writer's own answer and an exact match with what
// the listener printed, since a write can succeed and still reach the input layer in another
// shape.
HealthCheck check_fast_tap(TouchShell& shell, const TouchProbe& probe) {
  const TouchDevice& device = *probe.touchscreen;
  const AxisPoint point{outside(device.x), outside(device.y)};
  // A line feed byte in the frame: a writer that flushes at line ends would split the record,
  // and the check would see it.
  constexpr std::int32_t CHECK_TRACKING_ID = 0x0a0a;
  const auto down = down_events(device, point, CHECK_TRACKING_ID);
  const auto up = up_events(device);
  const std::string command =
      fast_tap_command(device.node, encode_records(down, *probe.record_size),
                       encode_records(up, *probe.record_size), TAP_HOLD_SECONDS);
  std::vector<std::string> expected;
  for (const auto* frame : {&down, &up})
    for (const InputEvent& e : *frame) expected.push_back(event_line(e));
  std::string detail;
  for (int attempt = 0; attempt < HEALTH_CHECK_TRIES; ++attempt) {
    // Started before the write so that it can see it. With -c, getevent ends by itself after the
    // expected number of events; if fewer arrive, the time budget ends the wait.
    auto listener = shell.start(fmt::format("getevent -c {} {}", expected.size(), device.node),
                                HEALTH_CHECK_BUDGET_S);
    const std::string answer = std::string(trim(shell.run(command)));
    const std::vector<std::string> seen = event_lines(listener->collect());
    // A write that reports failure is final; the second try is meant for a listener that came too
    // late.
    if (answer != FAST_TAP_DONE) {
      std::string shown = answer.substr(0, 120);
      return {false, "the written tap failed: " + (shown.empty() ? "no answer" : shown)};
    }
    if (seen == expected) return {true, "confirmed by getevent"};
    std::size_t same = 0;
    while (same < seen.size() && same < expected.size() && seen[same] == expected[same]) ++same;
    // If the third line differs, this says that the first 2 were as written, which shows where the
    // record went wrong.
    detail = fmt::format("getevent saw {} events, the first {} of {} as written", seen.size(), same,
                         expected.size());
  }
  return {false, detail};
}

std::string describe_probe(const TouchProbe& p) {
  std::string text =
      fmt::format("Android {}, ABI {}", p.android_release.empty() ? "?" : p.android_release,
                  p.abi.empty() ? "?" : p.abi);
  if (p.touchscreen) {
    const TouchDevice& d = *p.touchscreen;
    // The rotation is held in quarter turns, so 3 is shown as 270.
    text += fmt::format(
        "; touchscreen {} \"{}\" type {}{}, x {}..{}, y {}..{}, {}; display {}x{} rotation {}",
        d.node, d.name, d.protocol == Protocol::type_b ? "B" : "A", d.direct ? " direct" : "",
        d.x.min, d.x.max, d.y.min, d.y.max, p.writable ? "writable" : "not writable",
        p.geometry.natural_width, p.geometry.natural_height, p.geometry.rotation * 90);
  }
  return text;
}

// The caller holds mutex_. That mutex is not recursive, so the public methods, which lock it
// themselves, must not call one another.
void TapPath::choose_locked() {
  if (chosen_) return;
  // Set before the probe, so a failed probe or check is not repeated at each tap: the handle stays
  // on `input tap` with the reason kept.
  chosen_ = true;
  try {
    probe_ = probe_touch(shell_);
  } catch (const std::exception& error) {
    reason_ = std::string("probe failed: ") + error.what();
    return;
  }
  if (!probe_.usable()) {
    reason_ = probe_.problem;
    return;
  }
  try {
    HealthCheck check = check_fast_tap(shell_, probe_);
    fast_ = check.passed;
    reason_ = check.detail;
  } catch (const std::exception& error) {
    reason_ = std::string("health check failed: ") + error.what();
  }
}

bool TapPath::write_tap_locked(int x, int y) {
  const TouchDevice& device = *probe_.touchscreen;
  const AxisPoint at = display_to_axes(x, y, probe_.geometry);
  const std::int32_t id = next_tracking_id_;
  // Ids run from 1 to 0xfffe and then start again at 1, so consecutive taps differ and none uses
  // -1, which the kernel's multitouch protocol reserves for a lifted finger.
  next_tracking_id_ = next_tracking_id_ >= 0xfffe ? 1 : next_tracking_id_ + 1;
  const std::string command = fast_tap_command(
      device.node, encode_records(down_events(device, at, id), *probe_.record_size),
      encode_records(up_events(device), *probe_.record_size), TAP_HOLD_SECONDS);
  try {
    return trim(shell_.run(command)) == FAST_TAP_DONE;
  } catch (const std::exception&) {
    // A device that cannot be reached also ends here; the `input tap` that follows in tap then
    // throws to the caller.
    return false;
  }
}

void TapPath::tap(int x, int y) {
  std::lock_guard lock(mutex_);
  choose_locked();
  if (fast_) {
    if (write_tap_locked(x, y)) return;
    // Control falls through to `input tap` below, so the tap that revealed the failure is still
    // sent.
    fast_ = false;
    reason_ = "a written tap failed";
  }
  shell_.run(host_protocol::tap_command(x, y));
}

bool TapPath::fast() {
  std::lock_guard lock(mutex_);
  choose_locked();
  return fast_;
}

std::string TapPath::description() {
  std::lock_guard lock(mutex_);
  choose_locked();
  return fast_ ? "tap path: written touch events (" + reason_ + ")"
               : "tap path: input tap (" + reason_ + ")";
}

}  // namespace ravelin::touch

namespace ravelin::touch {
TouchProbe TapPath::probe() {
  std::lock_guard lock(mutex_);
  choose_locked();
  return probe_;
}
}  // namespace ravelin::touch
