// The bytes written into the node, against records spelled out by hand.
#include <gtest/gtest.h>

#include "adb_bridge/input_frames.h"

namespace ravelin::touch {
namespace {

// Takes ints so that values up to 0xff can be written without casts at each use. Appending one by
// one keeps zero bytes, which a string built from a literal would stop at.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A device that tracks contacts by slot and id and has no pressure axis, so its frames carry no
// pressure record.
TouchDevice type_b_device() {
  TouchDevice d;
  d.node = "/dev/input/event2";
  d.protocol = Protocol::type_b;
  d.has_btn_touch = true;
  d.has_tracking_id = true;
  d.x = {0, 32767};
  d.y = {0, 32767};
  return d;
}

TEST(InputFrames, TypeBDownAndUpFor64BitWriter) {
  const TouchDevice d = type_b_device();
  const std::string z(16, '\0');                                     // 64-bit timeval, left zero
  // Each record is 24 bytes: 16 for the time, then type and code in two bytes each and the value
  // in four, low byte first. So 0x1234 appears as 0x34, 0x12, 0, 0.
  const std::string down = z + bytes({3, 0, 0x2f, 0, 0, 0, 0, 0}) +  // ABS_MT_SLOT 0
                           z + bytes({3, 0, 0x39, 0, 7, 0, 0, 0}) +  // TRACKING_ID 7
                           z + bytes({3, 0, 0x35, 0, 0x34, 0x12, 0, 0}) +  // X 0x1234
                           z + bytes({3, 0, 0x36, 0, 0x78, 0x56, 0, 0}) +  // Y 0x5678
                           z + bytes({1, 0, 0x4a, 0x01, 1, 0, 0, 0}) +     // BTN_TOUCH 1
                           z + bytes({0, 0, 0, 0, 0, 0, 0, 0});            // SYN_REPORT
  EXPECT_EQ(encode_records(down_events(d, {0x1234, 0x5678}, 7), 24), down);
  // Lifting repeats the slot and sets the tracking id to -1, which ends the contact; no position
  // is sent.
  const std::string up = z + bytes({3, 0, 0x2f, 0, 0, 0, 0, 0}) + z +
                         bytes({3, 0, 0x39, 0, 0xff, 0xff, 0xff, 0xff}) +  // TRACKING_ID -1
                         z + bytes({1, 0, 0x4a, 0x01, 0, 0, 0, 0}) + z +
                         bytes({0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(encode_records(up_events(d), 24), up);
}

TEST(InputFrames, TypeAFor32BitWriterWithPressure) {
  TouchDevice d;
  d.protocol = Protocol::type_a;
  d.has_btn_touch = true;
  d.pressure = AxisRange{0, 255};
  const std::string z(8, '\0');                                         // 32-bit timeval
  // Records shrink to 16 bytes because the time takes only 8. The id 99 passed below appears
  // nowhere, since this device has no tracking id, and the pressure is 127 on an axis of 0 to 255.
  const std::string down = z + bytes({3, 0, 0x35, 0, 0x10, 0, 0, 0}) +  // X 16
                           z + bytes({3, 0, 0x36, 0, 0x00, 1, 0, 0}) +  // Y 256
                           z + bytes({3, 0, 0x3a, 0, 127, 0, 0, 0}) +   // PRESSURE 127
                           z + bytes({0, 0, 2, 0, 0, 0, 0, 0}) +        // SYN_MT_REPORT
                           z + bytes({1, 0, 0x4a, 0x01, 1, 0, 0, 0}) + z +
                           bytes({0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(encode_records(down_events(d, {16, 256}, 99), 16), down);
  const std::string up = z + bytes({0, 0, 2, 0, 0, 0, 0, 0}) +  // no contacts left
                         z + bytes({1, 0, 0x4a, 0x01, 0, 0, 0, 0}) + z +
                         bytes({0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(encode_records(up_events(d), 16), up);
}

TEST(InputFrames, ShellLineWritesEachFrameWithOnePrintfAndReportsOnlyFullSuccess) {
  // Even the plain letter is written in octal, so quotes, percent signs and backslashes never
  // reach the shell or printf as special characters.
  EXPECT_EQ(printf_octal_argument(bytes({0, 'A', 0xff, '\'', '%', '\\'})),
            "'\\000\\101\\377\\047\\045\\134'");
  // The steps are joined with &&, so ok is printed only if both writes and the pause succeed. The
  // pause of 0.05 s between them holds the finger down.
  EXPECT_EQ(fast_tap_command("/dev/input/event4", bytes({1}), bytes({2}), 0.05),
            "printf '\\001' > /dev/input/event4 && sleep 0.050 && "
            "printf '\\002' > /dev/input/event4 && echo ok");
}

}  // namespace
}  // namespace ravelin::touch
