#pragma once
// What the device says about its touchscreen: the `getevent -p` listing, the display's rotation
// from `dumpsys input`, and the writer's record size from the CPU ABI.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::touch {

// Linux input codes the fast tap uses.
inline constexpr std::uint16_t EV_SYN = 0x00;
inline constexpr std::uint16_t EV_KEY = 0x01;
inline constexpr std::uint16_t EV_ABS = 0x03;
inline constexpr std::uint16_t SYN_REPORT = 0x00;
inline constexpr std::uint16_t SYN_MT_REPORT = 0x02;
inline constexpr std::uint16_t BTN_TOUCH = 0x14a;
inline constexpr std::uint16_t ABS_MT_SLOT = 0x2f;
inline constexpr std::uint16_t ABS_MT_TOUCH_MAJOR = 0x30;
inline constexpr std::uint16_t ABS_MT_POSITION_X = 0x35;
inline constexpr std::uint16_t ABS_MT_POSITION_Y = 0x36;
inline constexpr std::uint16_t ABS_MT_TRACKING_ID = 0x39;
inline constexpr std::uint16_t ABS_MT_PRESSURE = 0x3a;

struct AxisRange {
  std::int32_t min = 0;
  std::int32_t max = 0;
  friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

enum class Protocol { type_a, type_b };

struct TouchDevice {
  std::string node;  // "/dev/input/event2"
  std::string name;  // control bytes shown as '?'
  AxisRange x;
  AxisRange y;
  Protocol protocol = Protocol::type_a;
  bool direct = false;
  bool has_btn_touch = false;
  bool has_tracking_id = false;
  std::optional<AxisRange> pressure;
  std::optional<AxisRange> touch_major;
};

// The touchscreen in a `getevent -p` listing: a device with ABS_MT_POSITION_X and _Y, the first
// marked INPUT_PROP_DIRECT when there is one, else the first. Nothing when no device qualifies.
// Devices whose node is not /dev/input/eventN are ignored: the node goes into a shell command.
std::optional<TouchDevice> find_touchscreen(std::string_view getevent_listing);

// "SurfaceOrientation: N" of `dumpsys input` (quarter turns, 0 to 3); 0 when absent.
int parse_surface_orientation(std::string_view dumpsys_input);

// Bytes of one input_event record written by the device's shell: 24 for a 64-bit ABI, 16 for a
// 32-bit one. Nothing for an ABI it does not know.
std::optional<int> record_size_for_abi(std::string_view abi);

bool is_event_node(std::string_view path);

}  // namespace ravelin::touch
