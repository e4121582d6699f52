/*
 * Checks which bridge operations are retried and what a retry costs. Screenshot, tap and shell get
 * three attempts, with a 1 s pause and then a reconnect after each failure; a swipe gets one
 * attempt. The tap tests also cover the random offset, which is drawn before the first attempt and
 * shared by the repeats. Faults are injected through the fake adb state, and the order of pauses
 * and reconnects is read from its hook together with the fake clock.
 */
#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "bridge_fixture.h"

namespace ravelin::testing {
namespace {

using Retry = BridgeTest;

// One operation under the shared retry rule: name labels the trace, op is the call to fail and
// count, and run triggers it through the public interface.
struct RetriedOp {
  const char* name;
  AdbOp op;
  std::function<void(AdbBridge&)> run;
};

const RetriedOp RETRIED_OPS[] = {
    {"screenshot", AdbOp::screencap, [](AdbBridge& b) { b.screenshot(); }},
    {"tap", AdbOp::tap, [](AdbBridge& b) { b.tap(100, 200); }},
    {"shell", AdbOp::shell, [](AdbBridge& b) { b.shell("getprop sys.boot_completed"); }},
};

TEST_F(Retry, AFailureIsRepeatedAfterAPauseAndAReconnect) {
  for (const auto& r : RETRIED_OPS) {
    SCOPED_TRACE(r.name);
    // Fresh state and clock for each operation, set before the bridge is built on them, so that
    // counts and times start from zero in each round.
    adb = std::make_shared<FakeAdbState>();
    clock = std::make_shared<FakeClock>();
    auto bridge = connected_bridge();
    adb->fail_next(r.op, 2);
    std::vector<double> reconnect_times;
    // Installed after the bridge is built, so only connects made by reconnects are recorded. The
    // clock reading shows how many pauses came before each one.
    adb->set_hook([&](const AdbCall& call) {
      if (call.op == AdbOp::connect) reconnect_times.push_back(clock->elapsed());
    });

    r.run(*bridge);

    EXPECT_EQ(adb->count(r.op), 3u);
    EXPECT_EQ(clock->sleeps(), (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(reconnect_count(), 2u);
    // Each reconnect follows its pause; the operation is the last call, after both.
    EXPECT_EQ(reconnect_times, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(ops().back(), r.op);
  }
}

TEST_F(Retry, AKeptFailureCostsThreeAttemptsPausesAndReconnectsThenRaisesTheThirdError) {
  for (const auto& r : RETRIED_OPS) {
    SCOPED_TRACE(r.name);
    adb = std::make_shared<FakeAdbState>();
    clock = std::make_shared<FakeClock>();
    auto bridge = connected_bridge();
    int attempt = 0;
    std::vector<double> reconnect_times;
    adb->set_hook([&](const AdbCall& call) {
      if (call.op == AdbOp::connect) reconnect_times.push_back(clock->elapsed());
      // The call is logged before the hook throws, so count still sees all three attempts. The
      // number in the text shows which attempt's error reaches the caller.
      if (call.op == r.op) throw FakeAdbError("attempt " + std::to_string(++attempt));
    });

    try {
      r.run(*bridge);
      ADD_FAILURE() << "no error";
    } catch (const FakeAdbError& e) {
      EXPECT_STREQ(e.what(), "attempt 3");
    }
    EXPECT_EQ(adb->count(r.op), 3u);
    EXPECT_DOUBLE_EQ(clock->elapsed(), 3.0);
    EXPECT_EQ(clock->sleeps(), (std::vector<double>{1.0, 1.0, 1.0}));
    // The third reconnect happens too, after the third pause.
    EXPECT_EQ(reconnect_times, (std::vector<double>{1.0, 2.0, 3.0}));
  }
}

TEST_F(Retry, TheTapPointIsJitteredWithinFivePixelsAndTruncatedTowardZero) {
  struct Case {
    double x, y;
    int dx, dy;
    int want_x, want_y;
  };
  // The offset is added first and the sum is then cut toward zero: -3.7 + 5 = 1.3 gives 1, and 2.5
  // - 5 = -2.5 gives -2. Cutting before adding would give 2 and -3, and rounding down would turn
  // -2.5 into -3.
  const Case cases[] = {
      {100, 200, -5, 5, 95, 205}, {100, 200, 5, -5, 105, 195}, {100.9, 200.9, 0, 0, 100, 200},
      {-3.7, 2.5, 5, -5, 1, -2},  {0.5, -0.5, -1, 1, 0, 0},
  };
  auto bridge = connected_bridge();
  for (const auto& c : cases) {
    // The x offset is drawn before the y offset, so the scripted values must be queued in that
    // order.
    random->push_int(c.dx);
    random->push_int(c.dy);
    bridge->tap(c.x, c.y);
    const AdbCall tap = adb->calls_of(AdbOp::tap).back();
    EXPECT_EQ(tap.x, c.want_x) << c.x << " + " << c.dx;
    EXPECT_EQ(tap.y, c.want_y) << c.y << " + " << c.dy;
  }
  for (const auto& call : random->int_calls()) {
    EXPECT_EQ(call.lo, -5);
    EXPECT_EQ(call.hi, 5);
  }
  EXPECT_EQ(random->int_calls().size(), 2 * std::size(cases));
}

TEST_F(Retry, RealChanceKeepsTheTapWithinTheBoxAndReachesItsEdges) {
  adb->add_device(PREFERRED);
  // Built by hand because the fixture's random source is scripted. The fixed seed gives the same
  // offsets on every run.
  AdbBridge bridge(std::make_unique<FakeAdbClient>(adb), PREFERRED,
                   BridgeDeps{clock, std::make_shared<SeededRandom>(7)});
  for (int i = 0; i < 400; ++i) bridge.tap(100, 200);
  // Start values lie outside the reachable box, so the first tap replaces all four.
  int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000;
  for (const auto& t : adb->calls_of(AdbOp::tap)) {
    min_x = std::min(min_x, t.x);
    max_x = std::max(max_x, t.x);
    min_y = std::min(min_y, t.y);
    max_y = std::max(max_y, t.y);
  }
  // Both ends of the -5 to 5 range are included: 400 draws over 11 values reach 95 and 105 as well
  // as 195 and 205.
  EXPECT_EQ(min_x, 95);
  EXPECT_EQ(max_x, 105);
  EXPECT_EQ(min_y, 195);
  EXPECT_EQ(max_y, 205);
}

TEST_F(Retry, ARepeatedTapGoesToTheSamePoint) {
  auto bridge = connected_bridge();
  random->push_int(3);
  random->push_int(-4);
  adb->fail_next(AdbOp::tap, 2);
  bridge->tap(100, 200);

  const auto taps = adb->calls_of(AdbOp::tap);
  ASSERT_EQ(taps.size(), 3u);
  for (const auto& t : taps) {
    // 100 + 3 and 200 - 4 on all three attempts. A new draw per attempt would move the point and
    // raise the draw count above two.
    EXPECT_EQ(t.x, 103);
    EXPECT_EQ(t.y, 196);
  }
  EXPECT_EQ(random->int_calls().size(), 2u);
}

TEST_F(Retry, ATapOutsideAnyScreenIsRefusedBeforeTheDevice) {
  auto bridge = connected_bridge();
  // None of these fits an int, and converting such a double is undefined behaviour in C++, so the
  // check has to come before the conversion.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e300, -1e12};
  for (double v : bad) {
    EXPECT_THROW(bridge->tap(v, 10), std::invalid_argument) << v;
    EXPECT_THROW(bridge->tap(10, v), std::invalid_argument) << v;
  }
  EXPECT_EQ(adb->count(AdbOp::tap), 0u);
  // The refusal also lies outside the retry: a bad argument would fail the same way each time.
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(Retry, ASwipePassesItsValuesUnchangedAndFailsAtOnce) {
  auto bridge = connected_bridge();
  bridge->swipe(10.5, 20.25, 300.75, 400, 300);
  bridge->swipe(1, 2, 3, 4);
  const auto swipes = adb->calls_of(AdbOp::swipe);
  ASSERT_EQ(swipes.size(), 2u);
  EXPECT_EQ(swipes[0].x1, 10.5);
  EXPECT_EQ(swipes[0].y1, 20.25);
  EXPECT_EQ(swipes[0].x2, 300.75);
  EXPECT_EQ(swipes[0].y2, 400);
  // The caller gives milliseconds and the client receives seconds: 300 becomes 0.3, and the
  // default used by the second swipe is 200.
  EXPECT_DOUBLE_EQ(swipes[0].duration_s, 0.3);
  EXPECT_DOUBLE_EQ(swipes[1].duration_s, 0.2);
  EXPECT_TRUE(random->int_calls().empty());

  // Drops the two good swipes from the log, so ops() shows the failing one alone.
  adb->clear_calls();
  adb->fail_next(AdbOp::swipe, 1, "closed");
  EXPECT_THROW(bridge->swipe(1, 2, 3, 4, 300), FakeAdbError);
  EXPECT_EQ(ops(), std::vector<AdbOp>{AdbOp::swipe});
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(Retry, AScreenshotIsTheFrameInBlueGreenRedOrder) {
  auto bridge = connected_bridge({4, 2});
  cv::Mat rgb(2, 4, CV_8UC3, cv::Scalar(10, 20, 30));
  // A distinct pixel in the last row and column, so swapped axes or a partly converted frame would
  // show. Mat indexes by row then column, while cv::Size is width then height.
  rgb.at<cv::Vec3b>(1, 3) = cv::Vec3b(200, 100, 50);
  adb->set_frame(PREFERRED, rgb);

  const cv::Mat frame = bridge->screenshot();
  ASSERT_EQ(frame.type(), CV_8UC3);
  ASSERT_EQ(frame.size(), cv::Size(4, 2));
  EXPECT_EQ(frame.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
  EXPECT_EQ(frame.at<cv::Vec3b>(1, 3), cv::Vec3b(50, 100, 200));
}

TEST_F(Retry, ACaptureThatIsNoColourPictureIsRetriedAndRaised) {
  auto bridge = connected_bridge();
  adb->set_frame(PREFERRED, cv::Mat(2, 4, CV_8UC1, cv::Scalar(7)));
  EXPECT_THROW(bridge->screenshot(), std::runtime_error);
  // The picture check runs inside the retried step, so a one-channel frame counts as a failed
  // attempt, just like an adb error.
  EXPECT_EQ(adb->count(AdbOp::screencap), 3u);

  // The same bridge works again as soon as a three-channel frame arrives; the earlier failures
  // leave nothing behind.
  adb->set_frame(PREFERRED, cv::Mat(2, 4, CV_8UC3, cv::Scalar(1, 2, 3)));
  EXPECT_EQ(bridge->screenshot().at<cv::Vec3b>(0, 0), cv::Vec3b(3, 2, 1));
}

}  // namespace
}  // namespace ravelin::testing
