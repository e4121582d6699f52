// ravelin-devsim as a device of Debian's real adb server, on private ports with a private
// HOME and TMPDIR so the server's key and log stay out of the user's way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "device_fixture.h"
#include "devsim/socket.h"
#include "tests/support/child_process.h"

namespace devsim::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ravelin::testing::ChildProcess;
using ravelin::testing::ProcessResult;
using ravelin::testing::run_process;
using ravelin::testing::RunOptions;

// The device and the frame subcommand both get this size, so their pictures can be compared. The
// expected "800x450" texts in the shell tests spell it out again and have to change with it.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 450;
// The device and expected_frame() must draw from the same seed, or the pixel comparisons fail.
constexpr const char* SEED = "42";

// A free port; even when asked, because the adb server scans odd ports 5555-5585 on its own.
std::uint16_t free_port(bool even) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Port 0 lets the system pick. If an even port is wanted and 40001 comes back, 40002 is tried
    // next; 65535 steps down to 65534, because one more would wrap to 0 in sixteen bits.
    Socket probe = listen_on_loopback(0);
    const std::uint16_t port = local_port(probe);
    if (!even || port % 2 == 0) return port;
    // Linux hands out odd ports here; its neighbour is usually free too.
    const auto neighbour = static_cast<std::uint16_t>(port < 65535 ? port + 1 : port - 1);
    // The listener is made just to learn whether the neighbour can be bound. A runtime_error means
    // it cannot, and the next attempt starts over from a new probe.
    try {
      listen_on_loopback(neighbour);
      return neighbour;
    } catch (const std::runtime_error&) {
    }
  }
  throw std::runtime_error("no free even port");
}

// One line to the control socket and its answer.
std::string control(std::uint16_t port, const std::string& line) {
  // Each command gets a connection of its own. A failed connect comes back as text, so that the
  // caller's comparison with "ok" fails and prints the cause.
  Socket socket = connect_to_loopback(port);
  if (!socket.valid()) return "no connection";
  socket.send_all(line + "\n");
  // The newline is not part of the answer. If the peer closes first, whatever has arrived by then
  // is returned.
  std::string answer;
  char c;
  while (socket.receive(&c, 1) == 1 && c != '\n') answer += c;
  return answer;
}

// Polls by really connecting, so the listener sees a short-lived client that sends nothing. A
// limit of zero returns false without a try.
bool wait_for_port(std::uint16_t port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (connect_to_loopback(port).valid()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Private adb server plus one device; shared by the suite because the server's start-up is the
// slowest part.
class AdbIntegration : public ::testing::Test {
 protected:
  // The order matters: events_path() and adb() need home_, the device's command line needs the
  // ports, and `adb connect` needs a device that already listens. A failed ASSERT leaves this
  // function at once, and the teardown then has to cope with what exists so far.
  static void SetUpTestSuite() {
    home_ = new fs::path(unique_temp_path("devsim-adb"));
    fs::create_directories(*home_);
    adb_port_ = free_port(false);
    // This is the one port that has to be even: the server's own scan looks for devices, and this
    // device should reach it through the explicit connect alone.
    device_port_ = free_port(true);
    control_port_ = free_port(false);
    device_ = new ChildProcess(
        {RAVELIN_DEVSIM_EXE, "--app", "test-pattern", "--port", std::to_string(device_port_),
         "--control-port", std::to_string(control_port_), "--size",
         std::to_string(WIDTH) + "x" + std::to_string(HEIGHT), "--seed", SEED, "--events",
         events_path().string()},
        (*home_ / "devsim.out").string());
    // An open control port is the sign that the process is up; without this wait `adb connect`
    // could come too early.
    ASSERT_TRUE(wait_for_port(control_port_, 10s)) << "ravelin-devsim did not start";
    ProcessResult started = adb({"start-server"});
    ASSERT_EQ(started.exit_code, 0) << started.err;
    ProcessResult connected = adb({"connect", serial()});
    ASSERT_NE(connected.out.find("connected to " + serial()), std::string::npos)
        << connected.out << connected.err;
    // The text of `connect` does not tell the state of the transport, so the tests start after the
    // server lists the device as "device" and not, say, "offline".
    ASSERT_TRUE(wait_until_listed("device", 10s));
  }

  static void TearDownTestSuite() {
    // device_ is still null if the setup threw before the process was started.
    if (device_) {
      control(control_port_, "exit");
      // Under the sanitizers a leak or a bad access shows up as a failed exit.
      EXPECT_EQ(device_->wait_for_exit(10s), std::optional<int>(0));
    }
    // The server goes after the device has ended and before the directory is removed, because its
    // key and log live there. Deleting device_ kills the process if it ignored "exit".
    adb({"kill-server"});
    delete device_;
    device_ = nullptr;
    // With an error_code, remove_all reports a failure here instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(*home_, ignored);
    delete home_;
  }

  static fs::path events_path() { return *home_ / "events.jsonl"; }
  static std::string serial() { return "127.0.0.1:" + std::to_string(device_port_); }

  static ProcessResult adb(std::vector<std::string> args) {
    // -P is a global option and has to stand before the subcommand. Without it the client would
    // talk to the user's server on the default port.
    std::vector<std::string> argv = {RAVELIN_ADB_EXE, "-P", std::to_string(adb_port_)};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, RunOptions()
                                 .with_env({{"HOME", home_->string()}, {"TMPDIR", home_->string()}})
                                 .within(20s));
  }
  static ProcessResult on_device(std::vector<std::string> args) {
    args.insert(args.begin(), {"-s", serial()});
    return adb(args);
  }

  static bool wait_until_listed(const std::string& state, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // A line of `adb devices` is the serial, a tab and the state. Matching up to the newline
      // makes the whole state count, not just its beginning.
      if (adb({"devices"}).out.find(serial() + "\t" + state + "\n") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // A shell command retried until it succeeds or the deadline passes.
  static ProcessResult shell_within(std::vector<std::string> args,
                                    std::chrono::milliseconds limit) {
    args.insert(args.begin(), "shell");
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The command runs at least once, and after the deadline the last failed result is returned,
    // so the caller can print its error output. A non-zero status covers both a failure of adb
    // itself and one of the command.
    for (;;) {
      ProcessResult result = on_device(args);
      if (result.exit_code == 0 || std::chrono::steady_clock::now() > deadline) return result;
      std::this_thread::sleep_for(100ms);
    }
  }

  // Has the same executable draw the frame without a running device. PNG is lossless, so callers
  // may demand exact equality.
  static cv::Mat expected_frame() {
    const fs::path out = *home_ / "frame.png";
    ProcessResult drawn =
        run_process({RAVELIN_DEVSIM_EXE, "frame", out.string(), "--size",
                     std::to_string(WIDTH) + "x" + std::to_string(HEIGHT), "--seed", SEED});
    // ASSERT needs a function returning void, so this is an EXPECT. If drawing failed, imread
    // gives an empty image and the caller's comparison fails as well.
    EXPECT_EQ(drawn.exit_code, 0) << drawn.err;
    return cv::imread(out.string(), cv::IMREAD_COLOR);
  }

  // Static, because gtest builds a new fixture object for each test while the device and the
  // server live for the whole suite. The pointers let the teardown decide when the process and the
  // path go, instead of leaving it to program exit.
  static inline fs::path* home_ = nullptr;
  static inline ChildProcess* device_ = nullptr;
  static inline std::uint16_t adb_port_ = 0;
  static inline std::uint16_t device_port_ = 0;
  static inline std::uint16_t control_port_ = 0;
};

TEST_F(AdbIntegration, TheServerListsItAsADeviceWithItsBanner) {
  ProcessResult listed = adb({"devices", "-l"});
  // The long listing pads the serial with spaces, where the plain one puts a tab.
  const std::size_t line = listed.out.find(serial() + " ");
  ASSERT_NE(line, std::string::npos) << listed.out;
  // Cuts out the device's own line, so that the checks below cannot match another entry. Without a
  // final newline the count is still large enough to take the rest.
  const std::string entry = listed.out.substr(line, listed.out.find('\n', line) - line);
  EXPECT_NE(entry.find(" device "), std::string::npos) << entry;
  EXPECT_NE(entry.find("product:ravelin_devsim model:Ravelin_Devsim device:generic_x86_64"),
            std::string::npos)
      << entry;
}

// The exit status and a separate error stream reach the adb client through the v2 shell protocol,
// so these cases check it from end to end. The pidof case needs the game not to be running on the
// shared device.
TEST_F(AdbIntegration, ShellCommandsThroughTheAdbCommandLine) {
  struct Case {
    std::vector<std::string> command;
    int exit_code;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"wm", "size"}, 0, "Physical size: 800x450\n", ""},
      {{"getprop", "sys.boot_completed"}, 0, "1\n", ""},
      {{"pidof", "com.supercell.clashofclans"}, 1, "", ""},
      {{"no-such-tool", "--now"}, 127, "", "/system/bin/sh: no-such-tool: not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0]);
    std::vector<std::string> args = {"shell"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    ProcessResult result = on_device(args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(AdbIntegration, MonkeyLaunchesTheGameAndPidofReportsIt) {
  ProcessResult launched = on_device({"shell", "monkey", "-p", "com.supercell.clashofclans", "-c",
                                      "android.intent.category.LAUNCHER", "1"});
  EXPECT_EQ(launched.exit_code, 0);
  ProcessResult pid = on_device({"shell", "pidof", "com.supercell.clashofclans"});
  EXPECT_EQ(pid.exit_code, 0);
  ASSERT_FALSE(pid.out.empty());
  // stoi stops at the newline after the digits. On empty output it would throw, hence the ASSERT
  // before it.
  EXPECT_GT(std::stoi(pid.out), 0);
  // Besides testing the fault, this leaves the shared device without a running game, as the pidof
  // case above expects it.
  EXPECT_EQ(control(control_port_, "crash-game"), "ok");
  EXPECT_EQ(on_device({"shell", "pidof", "com.supercell.clashofclans"}).out, "");
}

TEST_F(AdbIntegration, PngCaptureIsTheFrameTheDeviceDrew) {
  // exec-out passes the bytes through without a terminal, which could rewrite newlines and spoil
  // the PNG.
  ProcessResult png = on_device({"exec-out", "screencap", "-p"});
  ASSERT_EQ(png.exit_code, 0) << png.err;
  cv::Mat captured =
      cv::imdecode(std::vector<uchar>(png.out.begin(), png.out.end()), cv::IMREAD_COLOR);
  ASSERT_FALSE(captured.empty());
  cv::Mat expected = expected_frame();
  // cv::norm throws on images of different sizes, so the sizes are compared first.
  ASSERT_EQ(captured.size(), expected.size());
  // The infinity norm is the largest difference in a single channel; 0 means that all pixels are
  // equal.
  EXPECT_EQ(cv::norm(captured, expected, cv::NORM_INF), 0);
}

// Reads four bytes as a little-endian number, from the highest down: 20 03 00 00 gives 0, 0, 3 and
// then 3 * 256 + 32 = 800. The cast keeps bytes from 0x80 up from being sign-extended. The caller
// must make sure that offset + 4 lies within the string.
std::uint32_t word_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

TEST_F(AdbIntegration, RawCaptureHasTheHeaderAndEveryPixel) {
  ProcessResult raw = on_device({"exec-out", "screencap"});
  ASSERT_EQ(raw.exit_code, 0) << raw.err;
  // 16 + 800 * 450 * 4 = 1440016 bytes. This has to be an ASSERT, because the reads below, above
  // all the cv::Mat over the buffer, do not check the length.
  ASSERT_EQ(raw.out.size(), 16u + WIDTH * HEIGHT * 4);
  EXPECT_EQ(word_at(raw.out, 0), static_cast<std::uint32_t>(WIDTH));
  EXPECT_EQ(word_at(raw.out, 4), static_cast<std::uint32_t>(HEIGHT));
  EXPECT_EQ(word_at(raw.out, 8), 1u);
  EXPECT_EQ(word_at(raw.out, 12), 1u);
  // The Mat points into raw.out without copying, so raw must stay alive and unchanged while rgba
  // is in use.
  cv::Mat rgba(HEIGHT, WIDTH, CV_8UC4, raw.out.data() + 16);
  cv::Mat bgr;
  cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
  EXPECT_EQ(cv::norm(bgr, expected_frame(), cv::NORM_INF), 0);
}

TEST_F(AdbIntegration, TapsAndSwipesAreOnRecord) {
  EXPECT_EQ(on_device({"shell", "input", "tap", "10", "20"}).exit_code, 0);
  EXPECT_EQ(on_device({"shell", "input", "swipe", "100.5", "200", "300", "400", "250"}).exit_code,
            0);
  auto taps = events_of_type(events_path(), "tap");
  ASSERT_FALSE(taps.empty());
  // The whole suite writes to one event log, so the newest entry is the one that belongs to this
  // test.
  EXPECT_EQ(taps.back()["x"], 10);
  EXPECT_EQ(taps.back()["y"], 20);
  auto swipes = events_of_type(events_path(), "swipe");
  ASSERT_FALSE(swipes.empty());
  // The tool is given 100.5 and the log holds 100: the fraction is dropped. The 250 below is the
  // fifth argument, the duration.
  EXPECT_EQ(swipes.back()["x1"], 100);
  EXPECT_EQ(swipes.back()["ms"], 250);
  // The service the CLI opened, as it named it.
  bool seen = false;
  // Other commands open services too, so the whole log is searched instead of its last entry. The
  // CLI joins the arguments with spaces, and asks for "raw" because a command is given.
  for (auto& event : events_of_type(events_path(), "service")) {
    seen |= event["service"] == "shell,v2,TERM=xterm,raw:input tap 10 20";
  }
  EXPECT_TRUE(seen);
}

TEST_F(AdbIntegration, GarbleCaptureCutsOnlyTheNextRawCaptureShort) {
  ASSERT_EQ(control(control_port_, "garble-capture"), "ok");
  ProcessResult cut = on_device({"exec-out", "screencap"});
  EXPECT_EQ(cut.exit_code, 0);  // the stream ends cleanly, only shorter
  const std::size_t full = 16u + WIDTH * HEIGHT * 4;
  // More than the header but less than the full picture, so a reader that trusts the header alone
  // would run out of pixels.
  EXPECT_GT(cut.out.size(), 16u);
  EXPECT_LT(cut.out.size(), full);
  // The fault is used up by one capture, which also leaves the shared device intact for the other
  // tests.
  EXPECT_EQ(on_device({"exec-out", "screencap"}).out.size(), full);
}

TEST_F(AdbIntegration, BootReportsZeroThenOne) {
  ASSERT_EQ(control(control_port_, "boot 2"), "ok");
  EXPECT_EQ(on_device({"shell", "getprop", "sys.boot_completed"}).out, "0\n");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string value;
  while (std::chrono::steady_clock::now() < deadline) {
    value = on_device({"shell", "getprop", "sys.boot_completed"}).out;
    if (value == "1\n") break;
    // While the device boots, "0" is the sole other answer allowed; empty output from a failed
    // call is reported here.
    EXPECT_EQ(value, "0\n");
    std::this_thread::sleep_for(100ms);
  }
  // Tells a finished boot from a loop that ran into its deadline. Passing it also means that later
  // tests get a booted device.
  EXPECT_EQ(value, "1\n");
}

TEST_F(AdbIntegration, AfterDropAdbTheServerReconnectsByItself) {
  // Counted before the drop: the log already holds the connection from the setup, so only a higher
  // number afterwards proves a new one.
  const std::size_t ups_before = events_of_type(events_path(), "connection_up").size();
  ASSERT_EQ(control(control_port_, "drop-adb"), "ok");
  // Commands may fail until the server has connected again, so this one is retried.
  ProcessResult result = shell_within({"wm", "size"}, 15s);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "Physical size: 800x450\n");
  EXPECT_GT(events_of_type(events_path(), "connection_up").size(), ups_before);
  bool dropped = false;
  for (auto& event : events_of_type(events_path(), "connection_down")) {
    dropped |= event["reason"] == "dropped";
  }
  EXPECT_TRUE(dropped);
}

TEST_F(AdbIntegration, ControlSocketRefusesUnknownCommands) {
  EXPECT_EQ(control(control_port_, "make-coffee"), "error: unknown command: make-coffee");
}

// Devices of their own, without the adb server.
TEST(DevsimProcess, ExitFromTheControlSocketEndsTheProcess) {
  const fs::path dir = unique_temp_path("devsim-exit");
  fs::create_directories(dir);
  const std::uint16_t control_port = free_port(false);
  ChildProcess device(
      {RAVELIN_DEVSIM_EXE, "--app", "test-pattern", "--port", std::to_string(free_port(true)),
       "--control-port", std::to_string(control_port), "--events", (dir / "events.jsonl").string()},
      (dir / "out.txt").string());
  ASSERT_TRUE(wait_for_port(control_port, 10s));
  // The answer must arrive although the process is about to end.
  EXPECT_EQ(control(control_port, "exit"), "ok");
  EXPECT_EQ(device.wait_for_exit(10s), std::optional<int>(0));
  auto exits = events_of_type(dir / "events.jsonl", "exit");
  EXPECT_EQ(exits.size(), 1u);
  fs::remove_all(dir);
}

TEST(DevsimProcess, AScenarioRunsItsCommandsOnTime) {
  const fs::path dir = unique_temp_path("devsim-scenario");
  fs::create_directories(dir);
  // A line holds the time in seconds and a command; "#" starts a comment. There is no control port
  // here, so the exit can come only from the scenario.
  std::ofstream(dir / "scenario.txt") << "# boot, then leave\n0 boot 60\n0.3 exit\n";
  ChildProcess device(
      {RAVELIN_DEVSIM_EXE, "--app", "test-pattern", "--port", std::to_string(free_port(true)),
       "--scenario", (dir / "scenario.txt").string(), "--events", (dir / "events.jsonl").string()},
      (dir / "out.txt").string());
  EXPECT_EQ(device.wait_for_exit(10s), std::optional<int>(0));
  auto faults = events_of_type(dir / "events.jsonl", "fault");
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0]["fault"], "boot");
  EXPECT_EQ(faults[1]["fault"], "exit");
  EXPECT_EQ(faults[1]["source"], "scenario");
  // The commands are 0.3 s apart, and 0.25 leaves room for small timing differences. There is no
  // upper bound, so a slow machine does not fail the test.
  EXPECT_GE(faults[1]["t"].get<double>() - faults[0]["t"].get<double>(), 0.25);
  fs::remove_all(dir);
}

TEST(DevsimProcess, BadCommandLinesExitWithAClearError) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  // The option table itself is tested without processes; here the exit status and stream.
  const std::vector<Case> cases = {
      {{"--size", "0x900"}, 2, "bad size \"0x900\""},
      {{"--app", "test-pattern", "--app-option", "loss=0.5"},
       1,
       "the test pattern has no setting \"loss\""},
      {{"--scenario", "/nonexistent/file"}, 1, "cannot read scenario file"},
      {{"no-such-subcommand"}, 2, "unknown subcommand \"no-such-subcommand\""},
      {{"frame"}, 2, "frame needs an output file"},
      {{"frame", "/nonexistent/dir/x.png"}, 1, "cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> argv = {RAVELIN_DEVSIM_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult result = run_process(argv, RunOptions().within(10s));
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Help that was asked for is no error: it goes to standard output with status 0.
  ProcessResult help = run_process({RAVELIN_DEVSIM_EXE, "--help"}, RunOptions().within(10s));
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--control-port C"), std::string::npos);
  EXPECT_NE(help.out.find("frame OUT.png"), std::string::npos);
}

TEST(DevsimProcess, APortInUseIsReportedNotHung) {
  // Has to stay in scope until the process has ended, since it is what keeps the port occupied.
  Socket taken = listen_on_loopback(0);
  ProcessResult result = run_process(
      {RAVELIN_DEVSIM_EXE, "--app", "test-pattern", "--port", std::to_string(local_port(taken))},
      RunOptions().within(10s));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("cannot listen on 127.0.0.1:"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace devsim::testing
