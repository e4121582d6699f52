/*
 * Builds a one-finger touch as input events, packs them into binary records and wraps the bytes in
 * a shell line that replays them. The device description decides which events a frame holds, so
 * the down and up frames of one tap must come from the same device. Each list goes through
 * encode_records before fast_tap_command joins the two around the hold.
 */
#include "adb_bridge/input_frames.h"

#include <fmt/format.h>

namespace ravelin::touch {
namespace {

// A firm, ordinary contact: half way up the axis, and never 0 where the axis allows more.
std::int32_t middle(AxisRange range) {
  // Subtracting in 64 bits keeps a wide range from overflowing. 0..255 gives 127; 0..1 gives 0,
  // which the next line raises to 1.
  auto value =
      static_cast<std::int32_t>(range.min + (static_cast<std::int64_t>(range.max) - range.min) / 2);
  return value < 1 && range.max >= 1 ? 1 : value;
}

void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::vector<InputEvent> down_events(const TouchDevice& device, AxisPoint at,
                                    std::int32_t tracking_id) {
  std::vector<InputEvent> events;
  // The slot comes first because the type B events after it apply to the slot selected last.
  if (device.protocol == Protocol::type_b) events.push_back({EV_ABS, ABS_MT_SLOT, 0});
  if (device.protocol == Protocol::type_b || device.has_tracking_id)
    events.push_back({EV_ABS, ABS_MT_TRACKING_ID, tracking_id});
  events.push_back({EV_ABS, ABS_MT_POSITION_X, at.x});
  events.push_back({EV_ABS, ABS_MT_POSITION_Y, at.y});
  if (device.pressure) events.push_back({EV_ABS, ABS_MT_PRESSURE, middle(*device.pressure)});
  if (device.touch_major)
    events.push_back({EV_ABS, ABS_MT_TOUCH_MAJOR, middle(*device.touch_major)});
  // Type A has no slots: this marker closes the contact, so it must follow all of the contact's
  // axis values.
  if (device.protocol == Protocol::type_a) events.push_back({EV_SYN, SYN_MT_REPORT, 0});
  if (device.has_btn_touch) events.push_back({EV_KEY, BTN_TOUCH, 1});
  events.push_back({EV_SYN, SYN_REPORT, 0});
  return events;
}

std::vector<InputEvent> up_events(const TouchDevice& device) {
  std::vector<InputEvent> events;
  if (device.protocol == Protocol::type_b) {
    events.push_back({EV_ABS, ABS_MT_SLOT, 0});
    // Tracking id -1 releases the contact in slot 0, the same slot down_events fills.
    events.push_back({EV_ABS, ABS_MT_TRACKING_ID, -1});
  } else {
    events.push_back({EV_SYN, SYN_MT_REPORT, 0});  // an empty contact list: all fingers up
  }
  if (device.has_btn_touch) events.push_back({EV_KEY, BTN_TOUCH, 0});
  events.push_back({EV_SYN, SYN_REPORT, 0});
  return events;
}

std::string encode_records(const std::vector<InputEvent>& events, int record_size) {
  // Type, code and value take 8 bytes, so a 24-byte record starts with 16 zero bytes and a 16-byte
  // one with 8. record_size must be at least 8.
  const int time_bytes = record_size - 8;
  std::string out;
  out.reserve(events.size() * static_cast<std::size_t>(record_size));
  for (const InputEvent& e : events) {
    out.append(static_cast<std::size_t>(time_bytes), '\0');
    put_le(out, e.type, 2);
    put_le(out, e.code, 2);
    // The unsigned cast keeps the bit pattern without sign extension: -1 is written as ff ff ff
    // ff.
    put_le(out, static_cast<std::uint32_t>(e.value), 4);
  }
  return out;
}

std::string printf_octal_argument(const std::string& bytes) {
  std::string out = "'";
  // Escaping every byte keeps NULs, quotes and percent signs out of the shell text, and the fixed
  // three digits stop an escape from absorbing the next one: 0x1b becomes \033.
  for (unsigned char c : bytes) out += fmt::format("\\{:03o}", c);
  return out + "'";
}

std::string fast_tap_command(const std::string& node, const std::string& down_frame,
                             const std::string& up_frame, double hold_s) {
  return fmt::format("printf {} > {} && sleep {:.3f} && printf {} > {} && echo {}",
                     printf_octal_argument(down_frame), node, hold_s,
                     printf_octal_argument(up_frame), node, FAST_TAP_DONE);
}

}  // namespace ravelin::touch
