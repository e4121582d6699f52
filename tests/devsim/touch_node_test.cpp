// The simulated touchscreen: what it lists, which writes it takes, and where their taps land.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "devsim/touch_node.h"

namespace devsim::testing {
namespace {

std::string record(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  std::string r(16, '\0');
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) r.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  put(type, 2);
  put(code, 2);
  put(static_cast<std::uint32_t>(value), 4);
  return r;
}

std::string octal(const std::string& bytes) {
  std::string out;
  char escape[8];
  for (unsigned char c : bytes) {
    std::snprintf(escape, sizeof escape, "\\%03o", c);
    out += escape;
  }
  return out;
}

std::string type_b_down(std::int32_t x, std::int32_t y, std::int32_t id) {
  return record(3, 0x2f, 0) + record(3, 0x39, id) + record(3, 0x35, x) + record(3, 0x36, y) +
         record(1, 0x14a, 1) + record(0, 0, 0);
}
std::string type_b_up() {
  return record(3, 0x2f, 0) + record(3, 0x39, -1) + record(1, 0x14a, 0) + record(0, 0, 0);
}
std::string type_a_down(std::int32_t x, std::int32_t y) {
  return record(3, 0x35, x) + record(3, 0x36, y) + record(0, 2, 0) + record(1, 0x14a, 1) +
         record(0, 0, 0);
}
std::string type_a_up() { return record(0, 2, 0) + record(1, 0x14a, 0) + record(0, 0, 0); }

class TouchScreen : public DeviceFixture {
 protected:
  TouchScreen() { device_.set_timing(1000, 0); }  // sleeps a thousand times shorter
  void configure(bool type_b, bool writable, int rotation = 0) {
    TouchConfig c;
    c.node_number = 3;
    c.type_b = type_b;
    c.x = {0, 3199};  // ten steps per pixel of the 320-pixel side
    c.y = {-100, 1819};
    c.writable = writable;
    c.rotation = rotation;
    device_.touch().configure(c);
  }
  ShellRun tap_line(const std::string& down, const std::string& up) {
    return shell("printf '" + octal(down) + "' > /dev/input/event3 && sleep 0.05 && printf '" +
                 octal(up) + "' > /dev/input/event3 && echo ok");
  }
};

TEST_F(TouchScreen, WrittenFramesBecomeTapsForBothProtocolTypes) {
  for (bool type_b : {true, false}) {
    SCOPED_TRACE(type_b ? "type B" : "type A");
    configure(type_b, true);
    app_.taps.clear();
    // Raw 1234 is pixel 123; raw y 860 is (860 + 100) * 192 / 1920 = pixel 96.
    ShellRun run = type_b ? tap_line(type_b_down(1234, 860, 5), type_b_up())
                          : tap_line(type_a_down(1234, 860), type_a_up());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok\n");
    ASSERT_EQ(app_.taps.size(), 1u);
    EXPECT_EQ(app_.taps[0], (std::vector<int>{123, 96}));
  }
  auto taps = events_of_type(events_path_, "tap");
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0]["source"], "touchscreen");
}

TEST_F(TouchScreen, RotationTurnsRawAxesIntoDisplayPixels) {
  // Turned a quarter: the panel is 192 wide and 320 high, wm size says so, and raw y runs
  // along the display's x.
  configure(true, true, 1);
  EXPECT_EQ(shell("wm size").out, "Physical size: 192x320\n");
  EXPECT_NE(shell("dumpsys input").out.find("SurfaceOrientation: 1\n"), std::string::npos);
  // x = (raw_y + 100) * 320 / 1920, y = (3199 - raw_x) * 192 / 3200.
  tap_line(type_b_down(3199, -100, 1), type_b_up());
  tap_line(type_b_down(0, 1819, 2), type_b_up());
  ASSERT_EQ(app_.taps.size(), 2u);
  EXPECT_EQ(app_.taps[0], (std::vector<int>{0, 0}));
  EXPECT_EQ(app_.taps[1], (std::vector<int>{319, 191}));
}

TEST_F(TouchScreen, ANodeTheShellMayNotWriteRefusesAndNothingLands) {
  configure(true, false);
  EXPECT_EQ(shell("test -w /dev/input/event3 && echo yes || echo no").out, "no\n");
  ShellRun run = tap_line(type_b_down(100, 100, 1), type_b_up());
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "/system/bin/sh: can't create /dev/input/event3: Permission denied\n");
  EXPECT_TRUE(app_.taps.empty());
  configure(true, true);
  EXPECT_EQ(shell("[ -w /dev/input/event3 ] && echo yes || echo no").out, "yes\n");
  EXPECT_EQ(shell("test -w /dev/input/event4 && echo yes || echo no").out, "no\n");
}

TEST_F(TouchScreen, PartialRecordsAndTouchesOutsideTheRangeReachNoApp) {
  configure(true, true);
  ShellRun shortwrite = shell("printf '\\001\\002' > /dev/input/event3 && echo ok");
  EXPECT_EQ(shortwrite.status, 1);
  EXPECT_EQ(shortwrite.err, "printf: write error: Invalid argument\n");
  tap_line(type_b_down(3200, 1820, 9), type_b_up());  // one step past both ends
  EXPECT_TRUE(app_.taps.empty());
  auto dropped = events_of_type(events_path_, "touch_dropped");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0]["raw_x"], 3200);
}

TEST_F(TouchScreen, GeteventListsTheScreenAfterOtherDevicesAndReportsWrittenEvents) {
  configure(false, true);
  const std::string listing = shell("getevent -p").out;
  const auto screen = listing.find("add device 3: /dev/input/event3");
  ASSERT_NE(screen, std::string::npos);
  EXPECT_LT(listing.find("Power Button"), screen);
  EXPECT_NE(listing.find("0035  : value 0, min 0, max 3199", screen), std::string::npos);
  EXPECT_NE(listing.find("0036  : value 0, min -100, max 1819", screen), std::string::npos);
  EXPECT_EQ(listing.find("002f", screen), std::string::npos) << "type A has no slots";
  EXPECT_NE(listing.find("INPUT_PROP_DIRECT", screen), std::string::npos);

  // A listener started before the write sees exactly the events the device takes: the slot
  // code of a type B frame is not one of a type A device's, so the kernel drops it.
  std::string seen;
  std::atomic<bool> done = false;
  std::thread listener([&] {
    seen = shell("getevent -c 3 /dev/input/event3").out;
    done = true;
  });
  // Written until the listener, whenever it starts, has had a whole frame.
  for (int i = 0; i < 2000 && !done; ++i) {
    device_.touch().write(record(3, 0x2f, 0) + record(3, 0x35, 16) + record(3, 0x36, -1) +
                          record(0, 0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  listener.join();
  EXPECT_EQ(seen.substr(0, 38), "0003 0035 00000010\n0003 0036 ffffffff\n");
  EXPECT_EQ(shell("getevent -c 1 /dev/input/event9").status, 1);
}

TEST_F(TouchScreen, InputPaysItsStartUpCostInDeviceTime) {
  device_.set_timing(100, 200);  // 200 device ms = 2 real ms
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) shell("input tap 1 1");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
  EXPECT_EQ(app_.taps.size(), 5u);
  EXPECT_EQ(shell("sleep 61").status, 1);
  EXPECT_EQ(shell("sleep x").status, 1);
}

}  // namespace
}  // namespace devsim::testing
