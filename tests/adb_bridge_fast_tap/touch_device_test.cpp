// The probe's readers on listings as devices print them.
#include <gtest/gtest.h>

#include "adb_bridge/touch_device.h"

namespace ravelin::touch {
namespace {

// Puts a '\r' before each '\n', so "a\nb" becomes "a\r\nb". The input must have bare LF endings:
// text that already has CRLF would come out with "\r\r\n".
std::string crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A power button first, then a non-direct pad with MT axes, then the real screen (type B).
const char* PHONE_LISTING = R"(add device 1: /dev/input/event0
  name:     "qpnp_pon"
  events:
    KEY (0001): 0072  0074 
  input props:
    <none>
add device 2: /dev/input/event5
  name:     "uinput-fpc"
  events:
    ABS (0003): 0035  : value 0, min 0, max 255, fuzz 0, flat 0, resolution 0
                0036  : value 0, min 0, max 255, fuzz 0, flat 0, resolution 0
  input props:
    <none>
add device 3: /dev/input/event3
  name:     "synaptics_dsx"
  events:
    KEY (0001): 008b  009e  00ac  014a 
    ABS (0003): 002f  : value 0, min 0, max 9, fuzz 0, flat 0, resolution 0
                0030  : value 0, min 0, max 31, fuzz 0, flat 0, resolution 0
                0035  : value 0, min -4, max 1079, fuzz 0, flat 0, resolution 0
                0036  : value 0, min 0, max 2339, fuzz 0, flat 0, resolution 0
                0039  : value 0, min 0, max 65535, fuzz 0, flat 0, resolution 0
                003a  : value 0, min 0, max 255, fuzz 0, flat 0, resolution 0
  input props:
    INPUT_PROP_DIRECT
)";

// event0 has no ABS axes at all. event5 has both position axes (0035, 0036) and comes first, but
// lacks INPUT_PROP_DIRECT, so a reader that stopped at the first device with positions would
// return it instead of event3.
TEST(TouchDeviceListing, PicksTheDirectScreenPastOtherDevicesWithLfOrCrlf) {
  for (const std::string& text : {std::string(PHONE_LISTING), crlf(PHONE_LISTING)}) {
    auto found = find_touchscreen(text);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->node, "/dev/input/event3");
    EXPECT_EQ(found->name, "synaptics_dsx");
    // The negative minimum must survive parsing, because pixel mapping starts from it.
    EXPECT_EQ(found->x, (AxisRange{-4, 1079}));
    EXPECT_EQ(found->y, (AxisRange{0, 2339}));
    // Axis 002f, the slot axis, is what makes this listing type B.
    EXPECT_EQ(found->protocol, Protocol::type_b);
    EXPECT_TRUE(found->direct);
    // Key 014a gives this flag, axis 0039 the tracking id, 003a the pressure range and 0030 the
    // touch major range.
    EXPECT_TRUE(found->has_btn_touch);
    EXPECT_TRUE(found->has_tracking_id);
    ASSERT_TRUE(found->pressure);
    EXPECT_EQ(found->pressure->max, 255);
    ASSERT_TRUE(found->touch_major);
    EXPECT_EQ(found->touch_major->max, 31);
  }
}

// This listing has positions but no 002f, 0039 or KEY block. Its axis lines also stop after max,
// so the reader must not depend on the fuzz, flat and resolution fields.
TEST(TouchDeviceListing, TypeAWhenNoSlotsAndNothingWithoutPositions) {
  const char* type_a =
      "add device 1: /dev/input/event1\r\n  name:     \"Virtual Touch\"\r\n"
      "  events:\r\n    ABS (0003): 0030  : value 0, min 0, max 15\r\n"
      "                0035  : value 0, min 0, max 32767\r\n"
      "                0036  : value 0, min 0, max 32767\r\n"
      "  input props:\r\n    <none>\r\n";
  auto found = find_touchscreen(type_a);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->protocol, Protocol::type_a);
  EXPECT_FALSE(found->direct);  // taken anyway: the only candidate
  EXPECT_FALSE(found->has_btn_touch);
  EXPECT_FALSE(found->has_tracking_id);

  EXPECT_FALSE(find_touchscreen(""));
  EXPECT_FALSE(
      find_touchscreen("add device 1: /dev/input/event0\n  name: \"kbd\"\n  events:\n"
                       "    KEY (0001): 0074\n"));
  // A position axis without a sane range, or only X, does not make a touchscreen.
  EXPECT_FALSE(
      find_touchscreen("add device 1: /dev/input/event1\n  events:\n"
                       "    ABS (0003): 0035  : value 0, min 9, max 2\n"
                       "                0036  : value 0, min 0, max 100\n"));
}

// The axes below are complete and valid, so the path alone decides the rejection. The last path
// fails because no number follows "event".
TEST(TouchDeviceListing, NodesThatAreNotPlainEventPathsAreIgnored) {
  for (const char* node :
       {"/dev/input/event2; reboot", "/dev/input/../event2", "/tmp/event2", "/dev/input/event"}) {
    std::string text = std::string("add device 1: ") + node +
                       "\n  events:\n    ABS (0003): 0035  : value 0, min 0, max 100\n"
                       "                0036  : value 0, min 0, max 100\n";
    EXPECT_FALSE(find_touchscreen(text)) << node;
  }
}

// ESC, the '\r' inside the quotes and DEL each turn into one '?', while the printable "[2J" stays.
// The inner '\r' must not be taken for the end of the line.
TEST(TouchDeviceListing, ControlBytesInTheNameAreShownAsQuestionMarks) {
  const std::string text =
      "add device 1: /dev/input/event4\n  name:     \"touch\x1b[2J\rpad\x7f\"\n  events:\n"
      "    ABS (0003): 0035  : value 0, min 0, max 100\n"
      "                0036  : value 0, min 0, max 100\n";
  auto found = find_touchscreen(text);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "touch?[2J?pad?");
}

// An orientation that is missing or outside 0 to 3 falls back to 0, as the 7 shows.
TEST(TouchDeviceListing, OrientationAndRecordSize) {
  EXPECT_EQ(parse_surface_orientation("    Viewport: ...\r\n      SurfaceOrientation: 3\r\n"), 3);
  EXPECT_EQ(parse_surface_orientation("nothing here"), 0);
  EXPECT_EQ(parse_surface_orientation("SurfaceOrientation: 7"), 0);
  // "x86_64" begins with "x86", so a plain prefix test would give 16 here. An input event is two
  // time fields plus 8 bytes: 8+8+8 = 24 on 64-bit ABIs, 4+4+8 = 16 on 32-bit ones.
  EXPECT_EQ(record_size_for_abi("x86_64\r\n"), 24);
  EXPECT_EQ(record_size_for_abi("arm64-v8a"), 24);
  EXPECT_EQ(record_size_for_abi("x86"), 16);
  EXPECT_EQ(record_size_for_abi("armeabi-v7a"), 16);
  // An empty ABI yields no size instead of a default, since a wrong record size would misalign
  // every event written after the first.
  EXPECT_EQ(record_size_for_abi(""), std::nullopt);
}

}  // namespace
}  // namespace ravelin::touch
