#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "bridge_fixture.h"

namespace ravelin::testing {
namespace {

using Concurrency = BridgeTest;

TEST_F(Concurrency, DeviceOperationsOfTwoThreadsNeverOverlap) {
  auto bridge = connected_bridge();
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  adb->set_hook([&](const AdbCall&) {
    if (inside.fetch_add(1) != 0) ++overlaps;
    // Hold the call open a little, so that an unguarded second thread would walk in.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
    inside.fetch_sub(1);
  });
  // Some failures, so that retries and reconnects (several calls each) mix in.
  adb->fail_next(AdbOp::shell, 20);

  auto work = [&](int seed) {
    for (int i = 0; i < 150; ++i) {
      switch ((i + seed) % 6) {
        case 0:
          bridge->tap(i, i);
          break;
        case 1:
          bridge->screenshot();
          break;
        case 2:
          try {
            bridge->shell("echo");
          } catch (const FakeAdbError&) {
          }
          break;
        case 3:
          bridge->swipe(0, 0, 1, 1, 10);
          break;
        case 4:
          bridge->is_device_alive();
          break;
        default:
          bridge->_reconnect();
          break;
      }
    }
  };
  std::thread a(work, 0);
  std::thread b(work, 3);
  a.join();
  b.join();

  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GE(adb->calls().size(), 300u);  // at least one device call per operation
}

TEST_F(Concurrency, TheRetryPauseLetsAnotherThreadOperate) {
  auto bridge = connected_bridge();
  adb->fail_next(AdbOp::shell, 1);
  std::future<void> other;
  bool finished_during_pause = false;
  clock->set_on_sleep([&](double) {
    if (other.valid()) return;
    // While the first shell waits for its retry, a tap from another thread must get through.
    other = std::async(std::launch::async, [&] { bridge->tap(50, 60); });
    finished_during_pause = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  });

  bridge->shell("echo");
  ASSERT_TRUE(other.valid());
  other.get();
  EXPECT_TRUE(finished_during_pause);

  // The tap ran between the failed attempt and the reconnect.
  const auto calls = ops();
  const std::vector<AdbOp> want = {AdbOp::shell,  AdbOp::tap,          AdbOp::connect,
                                   AdbOp::device, AdbOp::display_size, AdbOp::shell};
  EXPECT_EQ(calls, want);
}

TEST_F(Concurrency, TheLockIsReentrantForOperationsCalledInsideOperations) {
  auto bridge = connected_bridge();
  // A scripted device that asks the bridge again while a shell command is in progress: the
  // inner operation runs on the thread that already holds the lock.
  bool inner_done = false;
  adb->set_hook([&](const AdbCall& call) {
    if (call.op == AdbOp::shell && !inner_done) {
      inner_done = true;
      EXPECT_TRUE(bridge->is_device_alive());
    }
  });
  auto done = std::async(std::launch::async, [&] { return bridge->shell("echo"); });
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // A lock that is not reentrant hangs here for good: end the test program loudly.
    std::fprintf(stderr, "the bridge lock deadlocked on reentry\n");
    std::abort();
  }
  done.get();
  EXPECT_TRUE(inner_done);
}

}  // namespace
}  // namespace ravelin::testing
