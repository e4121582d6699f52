#pragma once
// The bytes of a touch written straight into an evdev node: whole input_event records
// (time, type, code, value; little-endian), a down frame and an up frame.
#include <cstdint>
#include <string>
#include <vector>

#include "adb_bridge/touch_device.h"
#include "adb_bridge/touch_mapping.h"

namespace ravelin::touch {

struct InputEvent {
  std::uint16_t type = 0;
  std::uint16_t code = 0;
  std::int32_t value = 0;
};

// One frame's events, ending with SYN_REPORT. The time stays zero: the kernel stamps events
// itself.
std::vector<InputEvent> down_events(const TouchDevice& device, AxisPoint at,
                                    std::int32_t tracking_id);
std::vector<InputEvent> up_events(const TouchDevice& device);

// Records of `record_size` bytes (24: 64-bit timeval, 16: 32-bit).
std::string encode_records(const std::vector<InputEvent>& events, int record_size);

// A printf format that writes exactly `bytes`: every byte as a three-digit octal escape, which
// both toybox's printf and mksh read, inside single quotes.
std::string printf_octal_argument(const std::string& bytes);

// One shell line: the down frame, the hold on the device, the up frame, then "ok" only when
// every step succeeded.
std::string fast_tap_command(const std::string& node, const std::string& down_frame,
                             const std::string& up_frame, double hold_s);
inline constexpr const char* FAST_TAP_DONE = "ok";

}  // namespace ravelin::touch
