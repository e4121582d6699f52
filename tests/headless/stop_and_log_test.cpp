// Stopping a run without a window: the signal handler's flag reaching an ordinary thread, the
// connection's waits cut short, and log lines that stay whole when threads log at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/recovery.h"
#include "gui_adb/run_control/cancellable_clock.h"
#include "gui_adb/run_control/headless_run.h"
#include "gui_adb/run_control/log_lines.h"
#include "gui_adb/run_control/stop_signal.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace ravelin::run_control {
namespace {

using namespace std::chrono_literals;
using ravelin::testing::FakeClock;
using ravelin::testing::LogRecorder;
using ravelin::testing::TempFolder;

// Counts calls and lets the test wait for them.
class CallCounter {
 public:
  // Called on the watcher's thread while the test waits on its own. The count changes under the
  // mutex, so a waiter cannot miss it between its look and its sleep.
  void operator()() {
    std::lock_guard lock(mutex_);
    ++calls_;
    changed_.notify_all();
  }
  // Returns true once the total since construction reaches the number, at once if it already has,
  // and false when the limit runs out first. The predicate also absorbs spurious wakeups.
  bool wait_for(int calls, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_ >= calls; });
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
};

TEST(StopSignalWatcherTest, BothSignalsReachTheCallbackOnItsOwnThread) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    // Counter and mutex are declared outside the watcher's block, so they outlive the thread that
    // uses them.
    CallCounter counter;
    std::thread::id caller;
    std::mutex caller_mutex;
    {
      const StopSignalWatcher watcher([&] {
        {
          std::lock_guard lock(caller_mutex);
          caller = std::this_thread::get_id();
        }
        // Counts only after the thread id is stored, so once a wait has succeeded the id is known
        // to be set.
        counter();
      });
      // In the second round this also shows that a new watcher starts with a clear flag, although
      // the first round left it set.
      EXPECT_FALSE(StopSignalWatcher::signalled());
      EXPECT_FALSE(counter.wait_for(1, 100ms)) << "called without a signal";
      std::raise(signal_number);  // the process survives: the handler is ours
      // Can be checked without waiting: raise returns only after the handler has run on this
      // thread. The callback comes later, from the watcher's thread.
      EXPECT_TRUE(StopSignalWatcher::signalled());
      ASSERT_TRUE(counter.wait_for(1, 5s)) << "signal " << signal_number;
      // Called again at later looks, so that a stop sent while the run starts is not lost.
      EXPECT_TRUE(counter.wait_for(3, 5s));
    }
    std::lock_guard lock(caller_mutex);
    EXPECT_NE(caller, std::this_thread::get_id());
    const int after = counter.calls();
    // Gives a thread that was still running time for further calls; the count must stand still
    // once the object is gone.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(counter.calls(), after) << "the watcher outlived its object";
  }
}

TEST(StopSignalWatcherTest, PutsThePreviousHandlersBack) {
  // Static, because a lambda that captures something cannot become the plain function pointer that
  // std::signal takes. The plus sign below forces that conversion.
  static std::atomic<int> own_calls{0};
  auto own = +[](int) { ++own_calls; };
  std::signal(SIGTERM, own);
  {
    const StopSignalWatcher watcher([] {});
  }
  // Sent after the watcher is destroyed. Had its handler stayed in place, the count would remain
  // 0; had the default come back, the signal would end the process.
  std::raise(SIGTERM);
  EXPECT_EQ(own_calls.load(), 1);
  // Leaves the default handling behind, so later tests in this process do not meet the local
  // handler.
  std::signal(SIGTERM, SIG_DFL);
}

TEST(CancellableClockTest, CutsPausesShortOnlyWhileArmed) {
  auto base = std::make_shared<FakeClock>();
  CancellableClock clock(base);

  clock.sleep_for(Seconds(2.5));
  EXPECT_NEAR(base->monotonic(), 2.5, 1e-9) << "the whole pause, on the base clock";

  clock.cancel();
  // The fake clock moves on by the whole second, from 2.5 to 3.5, although cancel() was already
  // called.
  clock.sleep_for(Seconds(1));
  EXPECT_NEAR(base->monotonic(), 3.5, 1e-9) << "not armed: cancellation only remembered";
  EXPECT_TRUE(clock.cancelled());

  clock.set_armed(true);
  // The earlier cancel takes effect as soon as the clock is armed: the pause throws before any
  // time passes, so the base clock stays at 3.5.
  EXPECT_THROW(clock.sleep_for(Seconds(10)), RunCancelled);
  EXPECT_NEAR(base->monotonic(), 3.5, 1e-9);
  // Reading the time still goes to the base clock after a cancel; only pauses are cut.
  EXPECT_NEAR(clock.monotonic(), base->monotonic(), 1e-9);
  EXPECT_NEAR(clock.wall(), base->wall(), 1e-9);
}

TEST(CancellableClockTest, ACancelFromAnotherThreadEndsARealPauseAtOnce) {
  CancellableClock clock(system_clock());
  clock.set_armed(true);
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    clock.cancel();
  });
  const auto began = std::chrono::steady_clock::now();
  // The cancel comes after about 100 ms of a 60 s pause. The 5 s bound below leaves room for a
  // slow machine and still rules out waiting to the end.
  EXPECT_THROW(clock.sleep_for(Seconds(60)), RunCancelled);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
}

TEST(LineWriterTest, LinesFromManyThreadsStayWholeAndAllArrive) {
  std::ostringstream out;
  LineWriter writer(out);
  const LogCallback log = writer.callback();
  constexpr int THREADS = 6;
  constexpr int LINES = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // The thread number is captured by value because the loop variable changes while the threads
    // start.
    threads.emplace_back([&log, t] {
      for (int n = 0; n < LINES; ++n)
        log("🧱 iş parçacığı " + std::to_string(t) + " satır " + std::to_string(n) + " ✅");
    });
  }
  // The text may be read only after all threads have ended, since nothing guards the stream
  // against a reader.
  for (std::thread& t : threads) t.join();

  std::map<std::string, int> seen;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) ++seen[line];
  // Each of the 6 x 300 = 1800 lines is unique. A lost line lowers the number of keys, and a torn
  // one leaves its real text without a count of 1 below.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(THREADS * LINES));
  for (int t = 0; t < THREADS; ++t)
    for (int n = 0; n < LINES; ++n)
      EXPECT_EQ((seen["🧱 iş parçacığı " + std::to_string(t) + " satır " +
                      std::to_string(n) + " ✅"]),
                1);
}

// A run whose ADB server is a closed port and whose emulator "runs": the connection waits its
// 18 tries of 10 s for a device that never comes.
class HeadlessRunTest : public ::testing::Test {
 protected:
  // Builds a run that cannot connect. The emulator reports that it is running, so there is no
  // reason to start it, and an attempt to do so would throw. The clock passed in decides whether
  // the waits are simulated or real.
  RunEnvironment environment(std::shared_ptr<Clock> clock) {
    RunEnvironment e;
    e.server = {"127.0.0.1", closed_port()};
    e.program_folder = folder_.path();
    e.base_clock = std::move(clock);
    e.emulator.is_running = [] { return true; };
    e.emulator.start = [] { throw std::runtime_error("not in this test"); };
    return e;
  }
  static int closed_port() { return 1; }  // privileged and unused: refused at once

  LogCallback log() { return log_.callback(); }
  std::vector<std::string> lines() { return log_.lines(); }
  bool has_line(const std::string& line) { return log_.has(line); }

  TempFolder folder_;
  LogRecorder log_;
};

TEST_F(HeadlessRunTest, AFailedConnectionEndsWithItsLineAndStatusOne) {
  auto clock = std::make_shared<FakeClock>();
  HeadlessRun run(environment(clock), std::nullopt, log());
  EXPECT_EQ(run.run(), 1);
  EXPECT_TRUE(has_line(std::string(CONNECT_FAILED_PREFIX) + BOOT_TIMEOUT_MESSAGE));
  EXPECT_NEAR(clock->monotonic(), 180.0, 1.0) << "18 waits of 10 s, on the injected clock";
  // No engine exists unless the connection succeeds, so callers must expect a null pointer after a
  // failed run.
  EXPECT_EQ(run.engine(), nullptr);
  // A run that never connected must not print the closing stats line, which contains this key.
  for (const std::string& l : lines()) EXPECT_EQ(l.find("\"battles\""), std::string::npos);
}

TEST_F(HeadlessRunTest, ASettingsErrorEndsBeforeAnyConnection) {
  // A minimum of 60 above a maximum of 30 is valid JSON with refused values; the second half of
  // the test covers a file that is not JSON.
  std::ofstream(folder_.path() / "config_adb.json") << R"({"battle_time": {"min": 60, "max": 30}})";
  auto clock = std::make_shared<FakeClock>();
  HeadlessRun run(environment(clock), std::nullopt, log());
  EXPECT_EQ(run.run(), 1);
  EXPECT_TRUE(has_line("❌ Hata: Minimum süre maksimumdan küçük olmalı!"));
  // An untouched clock shows that the run ended before the first connection wait.
  EXPECT_EQ(clock->monotonic(), 0.0);
  for (const std::string& l : lines()) EXPECT_EQ(l.find("Bağlantı"), std::string::npos) << l;

  std::ofstream(folder_.path() / "config_adb.json") << "{ not json";
  // Drops the first run's lines, so the count of one below belongs to the second run alone.
  log_.clear();
  HeadlessRun broken(environment(clock), std::nullopt, log());
  EXPECT_EQ(broken.run(), 1);
  ASSERT_EQ(lines().size(), 1U);
  EXPECT_EQ(lines()[0].rfind("❌ Hata: ", 0), 0U) << lines()[0];
}

TEST_F(HeadlessRunTest, ABadTimeScaleIsAFailedConnection) {
  RunEnvironment bad = environment(std::make_shared<FakeClock>());
  bad.time_scale = 0;
  HeadlessRun run(std::move(bad), std::nullopt, log());
  EXPECT_EQ(run.run(), 1);
  // Compares the entire log, so the failure line must also be the only one.
  EXPECT_EQ(lines(), std::vector<std::string>{std::string(CONNECT_FAILED_PREFIX) +
                                              "time scale must be a number above 0"});
  EXPECT_EQ(run.engine(), nullptr);
}

TEST_F(HeadlessRunTest, AStopWhileConnectingEndsTheRealWaitsPromptly) {
  // The system clock: without the stop this run would wait three real minutes.
  HeadlessRun run(environment(system_clock()), std::nullopt, log());
  // Starts at a value the test does not expect, so a status that was never stored shows up. It is
  // read only after join(), which makes the other thread's write visible.
  int status = -1;
  std::thread runner([&] { status = run.run(); });
  // Lets the run get into its connection waits, so the stop has to interrupt one that is already
  // under way.
  std::this_thread::sleep_for(200ms);
  const auto asked = std::chrono::steady_clock::now();
  run.request_stop();
  run.request_stop();  // the watcher repeats it; said once
  runner.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  EXPECT_EQ(status, 1);
  // The reason given is the stop, not the boot timeout that ends the same run when nobody
  // interrupts it.
  EXPECT_TRUE(has_line(std::string(CONNECT_FAILED_PREFIX) + "durduruldu"));
  int stop_lines = 0;
  for (const std::string& l : lines()) stop_lines += l == STOP_REQUESTED_LINE ? 1 : 0;
  EXPECT_EQ(stop_lines, 1);
}

}  // namespace
}  // namespace ravelin::run_control
