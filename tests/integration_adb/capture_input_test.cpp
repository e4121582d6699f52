// Captures and input through the real server: pixels, coordinates and durations as the device
// received them.
#include <opencv2/imgproc.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/integration_adb/link_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_random.h"

namespace ravelin::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(AdbLinkTest, CaptureMatchesTheDevicesFrameByteForByte) {
  start_server();
  struct Size {
    int width, height;
  };
  for (auto size : {Size{1600, 900}, Size{720, 1280}}) {
    // The new process is constructed before the assignment ends the previous one, so both exist
    // for a moment and each round needs a port of its own.
    start_devsim(free_even_port(), size.width, size.height);
    cv::Mat reference = devsim().reference_frame();
    ASSERT_EQ(reference.cols, size.width);

    auto b = bridge(devsim().serial());
    EXPECT_TRUE(same_pixels(b->screenshot(), reference)) << size.width << "x" << size.height;

    // The client's capture is in RGB order and the reference in BGR, so it is converted before the
    // comparison; otherwise red and blue would be swapped.
    cv::Mat rgb = client()->device(devsim().serial())->screencap_rgb();
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    EXPECT_TRUE(same_pixels(bgr, reference)) << size.width << "x" << size.height;
  }
}

TEST_F(AdbLinkTest, TapsAndSwipesArriveWithTheirCoordinatesAndDuration) {
  start_server();
  start_devsim(free_even_port());
  auto random = std::make_shared<ScriptedRandom>();
  // The tap takes these two as its offsets: 100 + 3 = 103 and 200 - 2 = 198. The swipe's points
  // are expected exactly as passed.
  random->push_int(3);   // dx
  random->push_int(-2);  // dy
  auto b = bridge(devsim().serial(), BridgeDeps{nullptr, random});
  b->tap(100, 200);
  b->swipe(10, 20, 300, 400, 350);
  // The client's swipe takes seconds where the bridge's takes milliseconds: 0.25 must arrive as
  // 250.
  client()->device(devsim().serial())->swipe(1, 2, 3, 4, 0.25);

  auto taps = devsim().events("tap");
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0]["x"], 103);
  EXPECT_EQ(taps[0]["y"], 198);
  auto swipes = devsim().events("swipe");
  ASSERT_EQ(swipes.size(), 2u);
  EXPECT_EQ(swipes[0]["x1"], 10);
  EXPECT_EQ(swipes[0]["y1"], 20);
  EXPECT_EQ(swipes[0]["x2"], 300);
  EXPECT_EQ(swipes[0]["y2"], 400);
  EXPECT_EQ(swipes[0]["ms"], 350);
  EXPECT_EQ(swipes[1]["ms"], 250);
}

TEST_F(AdbLinkTest, ShellOutputComesBackWhole) {
  start_server();
  start_devsim(free_even_port());
  auto b = bridge(devsim().serial());
  EXPECT_EQ(b->shell("wm size"), "Physical size: 1600x900\n");
  EXPECT_FALSE(b->is_app_running("com.supercell.clashofclans"));
  b->start_app("com.supercell.clashofclans");
  EXPECT_TRUE(b->is_app_running("com.supercell.clashofclans"));
}

TEST_F(AdbLinkTest, CutShortCaptureRaisesAfterThreeAttempts) {
  start_server();
  start_devsim(free_even_port());
  auto clock = std::make_shared<FakeClock>();
  auto b = bridge(devsim().serial(), BridgeDeps{clock, nullptr});
  // Every attempt gets a cut-short capture: the first from here, the others armed during the
  // pause before them.
  ASSERT_EQ(devsim().control("garble-capture"), "ok");
  int pauses = 0;
  // Pauses 1 and 2 arm the second and third attempts. The third pause arms nothing, so no fault is
  // left over for the capture at the end.
  clock->set_on_sleep([&](double) {
    if (++pauses < 3) devsim().control("garble-capture");
  });
  try {
    b->screenshot();
    FAIL() << "a cut-short capture came back as a picture";
  } catch (const std::runtime_error& e) {
    // The full size is 1600 x 900 x 4 = 5760000 bytes of pixels plus 16; the cut one has half the
    // pixels, 2880000, plus the same 16.
    EXPECT_THAT(e.what(), HasSubstr("capture cut short: got 2880016 of 5760016 bytes"));
  }
  EXPECT_EQ(clock->sleeps(), (std::vector<double>{1.0, 1.0, 1.0}));
  auto captures = devsim().events("capture");
  ASSERT_EQ(captures.size(), 3u);
  for (const auto& e : captures) {
    EXPECT_EQ(e["format"], "raw");  // a cut-short raw capture is no reason to try the PNG form
    EXPECT_EQ(e["garbled"], true);
  }

  clock->set_on_sleep(nullptr);
  // The same bridge must still deliver a whole picture after the error.
  EXPECT_TRUE(same_pixels(b->screenshot(), devsim().reference_frame()));
}

}  // namespace
}  // namespace ravelin::testing
