/*
 * Runs shell lines on the simulated device and checks the exit status, both output streams, what
 * reached the app and what was logged. Each test has a fresh fixture, so processes, boot time,
 * pending garbling and event counts start anew. The game is started and ended through monkey, am
 * and the app's control command, with pidof as the witness. Captures are compared with the pattern
 * drawn directly from the same size and seed. Several tests count events, so an added shell call
 * can change their expectations.
 */
#include "devsim/shell_commands.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "device_fixture.h"
#include "devsim/packages.h"
#include "devsim/screencap.h"

namespace devsim::testing {
namespace {

using ShellCommands = DeviceFixture;

// Reads four bytes as a little-endian number, from the highest byte down: 40 01 00 00 in hex
// becomes 0, 0, 1, then 0x140 = 320. The cast to unsigned char matters for bytes from 0x80 up: the
// height 192 is 0xC0, which as a signed char would fill the upper bits with ones.
std::uint32_t word_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

TEST_F(ShellCommands, AnswersLikeTheDeviceShell) {
  struct Case {
    const char* line;
    int status;
    const char* out;
    const char* err;
  };
  // In "pidof x && echo yes || echo no" the status 1 of pidof skips the first echo and is still in
  // force at ||, so the second one runs. A pipe is refused as a syntax error with status 2,
  // whereas ; runs both sides and the last status counts. Operators inside quotes are plain text.
  // The printf row shows octal escapes: \101 is 65, the letter A, and \12 is 10, a newline; %%
  // gives one percent sign.
  const std::vector<Case> cases = {
      {"wm size", 0, "Physical size: 320x192\n", ""},
      {"getprop sys.boot_completed", 0, "1\n", ""},
      {"getprop no.such.property", 0, "\n", ""},
      {"pidof com.supercell.clashofclans", 1, "", ""},
      {"pidof", 1, "", ""},
      {"ls /sdcard", 127, "", "/system/bin/sh: ls: not found\n"},
      {"'not here' x", 127, "", "/system/bin/sh: not here: not found\n"},
      {"", 0, "", ""},
      {"wm density", 255, "", "Error: unknown command 'density'\n"},
      {"pidof x | reboot", 2, "", "/system/bin/sh: syntax error: unsupported syntax '|'\n"},
      {"pidof x; reboot", 127, "", "/system/bin/sh: reboot: not found\n"},
      {"pidof x && echo yes || echo no", 0, "no\n", ""},
      {"echo a && echo 'b;c' ; echo \"d&&e\"", 0, "a\nb;c\nd&&e\n", ""},
      {"echo x > /sdcard/f && echo no", 1, "",
       "/system/bin/sh: can't create /sdcard/f: Permission denied\n"},
      {"echo hidden > /dev/null", 0, "", ""},
      {"&& echo x", 2, "", "/system/bin/sh: syntax error: an operator without a command\n"},
      {"printf 'a\\101\\12%%\\\\'", 0, "aA\n%\\", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ShellRun run = shell(c.line);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // Every command line is on record with its status.
  auto shells = events_of_type(events_path_, "shell");
  // Equal counts mean that the empty line and the lines with syntax errors are logged as well.
  ASSERT_EQ(shells.size(), cases.size());
  EXPECT_EQ(shells[5]["command"], "ls /sdcard");  // one record per line, not per command
  EXPECT_EQ(shells[5]["status"], 127);
}

TEST_F(ShellCommands, MonkeyStartsTheGameAndPidofFindsItUntilItCrashes) {
  ShellRun launched =
      shell("monkey -p com.supercell.clashofclans -c android.intent.category.LAUNCHER 1");
  EXPECT_EQ(launched.status, 0);
  EXPECT_NE(launched.out.find("Events injected: 1"), std::string::npos);

  ShellRun found = shell("pidof com.supercell.clashofclans");
  EXPECT_EQ(found.status, 0);
  ASSERT_FALSE(found.out.empty());
  EXPECT_EQ(found.out.back(), '\n');
  // stoi stops at the newline. Later checks compare the whole output instead of the number.
  const int pid = std::stoi(found.out);
  EXPECT_GT(pid, 0);
  // A second launch of a running app keeps its process.
  shell("monkey -p com.supercell.clashofclans -c android.intent.category.LAUNCHER 1");
  EXPECT_EQ(shell("pidof com.supercell.clashofclans").out, found.out);

  // The crash goes straight to the app, not through the shell, and pidof must notice it.
  ASSERT_TRUE(app_.control("crash-game"));
  EXPECT_EQ(shell("pidof com.supercell.clashofclans").status, 1);
  shell("monkey -p com.supercell.clashofclans -c android.intent.category.LAUNCHER 1");
  EXPECT_NE(shell("pidof com.supercell.clashofclans").out, found.out);  // a new process

  auto launches = events_of_type(events_path_, "launch");
  // Three launches for two processes: launching the running game is logged too, although its
  // process stays.
  ASSERT_EQ(launches.size(), 3u);
  EXPECT_EQ(launches[0]["package"], CLASH_PACKAGE);
}

TEST_F(ShellCommands, ForceStopEndsTheGameLikeACrash) {
  const std::string launch =
      "monkey -p com.supercell.clashofclans -c android.intent.category.LAUNCHER 1";
  shell(launch);
  const std::string first_pid = shell("pidof com.supercell.clashofclans").out;
  ASSERT_FALSE(first_pid.empty());

  // Other packages are not running here: Android says nothing and succeeds.
  for (const char* line : {"am force-stop com.example.other", "am force-stop com.supercell"}) {
    SCOPED_TRACE(line);
    ShellRun run = shell(line);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(shell("pidof com.supercell.clashofclans").out, first_pid);
  }

  ShellRun stopped = shell("am force-stop com.supercell.clashofclans");
  EXPECT_EQ(stopped.status, 0);
  EXPECT_EQ(stopped.out, "");
  EXPECT_EQ(shell("pidof com.supercell.clashofclans").status, 1);
  // Stopping what is already stopped changes nothing.
  EXPECT_EQ(shell("am force-stop com.supercell.clashofclans").status, 0);
  auto stops = events_of_type(events_path_, "force_stop");
  // Four force-stop lines were run, but only the one that ended a running process is logged.
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]["package"], CLASH_PACKAGE);

  shell(launch);
  const std::string second_pid = shell("pidof com.supercell.clashofclans").out;
  EXPECT_FALSE(second_pid.empty());
  EXPECT_NE(second_pid, first_pid);  // a new process
}

TEST_F(ShellCommands, AmWithAnythingButForceStopIsAUsageError) {
  // The game must be running first; otherwise the pidof check at the end could not show that none
  // of the refused lines stopped it.
  shell("monkey -p com.supercell.clashofclans -c android.intent.category.LAUNCHER 1");
  // The quoted empty string is an argument of its own, so it passes a mere count of words and has
  // to be refused for being empty.
  for (const char* line :
       {"am", "am force-stop", "am force-stop ''", "am start -n com.supercell.clashofclans/.Main",
        "am force-stop com.supercell.clashofclans extra", "am kill-all"}) {
    SCOPED_TRACE(line);
    ShellRun run = shell(line);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: am"), std::string::npos);
  }
  EXPECT_EQ(shell("pidof com.supercell.clashofclans").status, 0);  // still running
  EXPECT_TRUE(events_of_type(events_path_, "force_stop").empty());
}

TEST_F(ShellCommands, MonkeyWithoutAPackageLaunchesNothing) {
  ShellRun run = shell("monkey 1");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("No activities found"), std::string::npos);
  EXPECT_TRUE(events_of_type(events_path_, "launch").empty());
}

TEST_F(ShellCommands, InputDeliversTapsAndSwipesWithDecimalCoordinates) {
  EXPECT_EQ(shell("input tap 10 20").status, 0);
  EXPECT_EQ(shell("input 'tap' '30.9' '40.2'").status, 0);
  EXPECT_EQ(shell("input touchscreen tap 5 6").status, 0);
  EXPECT_EQ(shell("input swipe 1 2 300.5 4 750").status, 0);
  EXPECT_EQ(shell("input swipe 1 2 3 4").status, 0);
  // Decimals are cut, not rounded: 30.9 becomes 30 and 40.2 becomes 40. The word "touchscreen"
  // before the action changes nothing.
  EXPECT_EQ(app_.taps, (std::vector<std::vector<int>>{{10, 20}, {30, 40}, {5, 6}}));
  // 300.5 is cut to 300. The last 300 in the second swipe is the duration used when the line gives
  // none.
  EXPECT_EQ(app_.swipes, (std::vector<std::vector<int>>{{1, 2, 300, 4, 750}, {1, 2, 3, 4, 300}}));

  auto taps = events_of_type(events_path_, "tap");
  ASSERT_EQ(taps.size(), 3u);
  EXPECT_EQ(taps[1]["x"], 30);
  EXPECT_EQ(taps[1]["y"], 40);
  auto swipes = events_of_type(events_path_, "swipe");
  ASSERT_EQ(swipes.size(), 2u);
  // Comparing the whole object also catches missing or extra fields. The time is copied from the
  // record itself, so any value of "t" passes.
  EXPECT_EQ(swipes[0], (nlohmann::json{{"type", "swipe"},
                                       {"t", swipes[0]["t"]},
                                       {"x1", 1},
                                       {"y1", 2},
                                       {"x2", 300},
                                       {"y2", 4},
                                       {"ms", 750}}));
}

TEST_F(ShellCommands, BadInputArgumentsReachNothing) {
  // These lines probe the number parsing: 1e400 is too large for a double, "nan" is accepted by
  // common parsers, and "10px" starts with a valid number. Coordinates may have decimals, but a
  // swipe's duration may not, and it must not be negative.
  for (const char* line :
       {"input tap 10", "input tap 10 20 30", "input tap x 20", "input tap 1e400 2",
        "input tap nan 2", "input tap 10px 20", "input swipe 1 2 3", "input swipe 1 2 3 4 -5",
        "input swipe 1 2 3 4 1.5", "input", "input keyevent 3"}) {
    SCOPED_TRACE(line);
    ShellRun run = shell(line);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error:"), std::string::npos);
  }
  EXPECT_TRUE(app_.taps.empty());
  EXPECT_TRUE(app_.swipes.empty());
  EXPECT_TRUE(events_of_type(events_path_, "tap").empty());
}

TEST_F(ShellCommands, RawScreencapIsTheHeaderThenRgbaRowsOfTheAppFrame) {
  ShellRun run = shell("screencap");
  ASSERT_EQ(run.status, 0);
  // The 16 header bytes are the four words read below. With 320 * 192 * 4 = 245760 bytes of pixels
  // the capture has 245776 bytes. This has to be an ASSERT, since the reads that follow depend on
  // the length.
  ASSERT_EQ(run.out.size(), 16u + WIDTH * HEIGHT * 4);
  EXPECT_EQ(word_at(run.out, 0), static_cast<std::uint32_t>(WIDTH));
  EXPECT_EQ(word_at(run.out, 4), static_cast<std::uint32_t>(HEIGHT));
  EXPECT_EQ(word_at(run.out, 8), 1u);   // RGBA_8888
  EXPECT_EQ(word_at(run.out, 12), 1u);  // sRGB

  // The matrix is a view into run.out from byte 16 on, not a copy, so run.out must stay alive and
  // unchanged while rgba is in use.
  cv::Mat rgba(HEIGHT, WIDTH, CV_8UC4, run.out.data() + 16);
  cv::Mat bgr;
  cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
  cv::Mat expected = draw_test_pattern(WIDTH, HEIGHT, SEED);
  // NORM_INF is the largest difference in any channel, so 0 means that every pixel is equal. The
  // conversion to BGR drops alpha, which is why it is checked separately below.
  EXPECT_EQ(cv::norm(bgr, expected, cv::NORM_INF), 0);
  std::vector<cv::Mat> channels;
  cv::split(rgba, channels);
  EXPECT_EQ(cv::countNonZero(channels[3] != 255), 0);  // opaque

  auto captures = events_of_type(events_path_, "capture");
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0]["format"], "raw");
  EXPECT_EQ(captures[0]["bytes"], run.out.size());
  EXPECT_EQ(captures[0]["garbled"], false);
}

TEST_F(ShellCommands, PngScreencapDecodesToTheAppFrame) {
  ShellRun run = shell("screencap '-p'");
  ASSERT_EQ(run.status, 0);
  ASSERT_GT(run.out.size(), 8u);
  // A PNG file starts with an eight-byte signature that has these letters at bytes 1 to 3.
  EXPECT_EQ(run.out.substr(1, 3), "PNG");
  cv::Mat decoded =
      cv::imdecode(std::vector<uchar>(run.out.begin(), run.out.end()), cv::IMREAD_COLOR);
  ASSERT_FALSE(decoded.empty());
  // PNG is lossless, so the decoded picture must match exactly, without a tolerance.
  EXPECT_EQ(cv::norm(decoded, draw_test_pattern(WIDTH, HEIGHT, SEED), cv::NORM_INF), 0);
}

TEST_F(ShellCommands, GarbleCutsOnlyTheNextCaptureShort) {
  const std::size_t full_raw = 16u + WIDTH * HEIGHT * 4;
  device_.garble_next_capture();
  ShellRun cut = shell("screencap");
  EXPECT_EQ(cut.status, 0);
  // A garbled raw capture keeps its header and half of the pixel bytes: 16 + 245760 / 2 = 122896.
  // The status above is still 0, so a caller can tell only from the data.
  EXPECT_EQ(cut.out.size(), 16u + (full_raw - 16) / 2);
  // The right-hand side takes a second capture, which is complete again. The two can be compared
  // because the pattern does not change between frames.
  EXPECT_EQ(cut.out, shell("screencap").out.substr(0, cut.out.size()));  // a true prefix
  EXPECT_EQ(shell("screencap").out.size(), full_raw);

  const std::size_t full_png = shell("screencap -p").out.size();
  device_.garble_next_capture();
  ShellRun cut_png = shell("screencap -p");
  // For PNG the cut is at half of the whole file, rounded down, with no header kept apart.
  EXPECT_EQ(cut_png.out.size(), full_png / 2);
  cv::Mat decoded =
      cv::imdecode(std::vector<uchar>(cut_png.out.begin(), cut_png.out.end()), cv::IMREAD_COLOR);
  // Whatever a decoder makes of it, it is not the whole picture.
  EXPECT_TRUE(decoded.empty() ||
              cv::norm(decoded, draw_test_pattern(WIDTH, HEIGHT, SEED), cv::NORM_INF) > 0);

  auto captures = events_of_type(events_path_, "capture");
  // In order: cut raw, two full raw, full PNG, cut PNG. The captures taken only for comparison
  // count as well.
  ASSERT_EQ(captures.size(), 5u);
  EXPECT_EQ(captures[0]["garbled"], true);
  EXPECT_EQ(captures[1]["garbled"], false);
  EXPECT_EQ(captures[3]["garbled"], false);
  EXPECT_EQ(captures[4]["garbled"], true);
}

TEST_F(ShellCommands, BytesThatAreNotUtf8AreLoggedNotFatal) {
  // The bytes ff and fe never occur in valid UTF-8, and the JSON library by default throws when it
  // writes such a string. The log therefore holds a replacement character for each bad byte, while
  // the command itself just fails as a bad number.
  ShellRun run = shell("input tap \xff\xfe 1");
  EXPECT_EQ(run.status, 1);
  auto shells = events_of_type(events_path_, "shell");
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0]["command"], "input tap \xEF\xBF\xBD\xEF\xBF\xBD 1");  // U+FFFD twice
}

TEST_F(ShellCommands, ScreencapRefusesFilesAndUnknownFlags) {
  for (const char* line : {"screencap /sdcard/x.png", "screencap -x"}) {
    SCOPED_TRACE(line);
    ShellRun run = shell(line);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("usage: screencap"), std::string::npos);
  }
}

TEST_F(ShellCommands, BootCompletedReadsZeroUntilTheBootTimeHasPassed) {
  device_.boot_for(2.0);
  EXPECT_EQ(shell("getprop sys.boot_completed").out, "0\n");
  // 1999 ms is still booting and 2000 ms is done, so the end of the boot time is inclusive. Only
  // the virtual clock moves; nothing sleeps.
  advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(shell("getprop sys.boot_completed").out, "0\n");
  advance(std::chrono::milliseconds(1));
  EXPECT_EQ(shell("getprop sys.boot_completed").out, "1\n");
  // A later boot starts over.
  device_.boot_for(0.5);
  EXPECT_EQ(shell("getprop sys.boot_completed").out, "0\n");
  // Without a name getprop lists properties in brackets, and the list must agree with the single
  // lookup.
  EXPECT_NE(shell("getprop").out.find("[sys.boot_completed]: [0]\n"), std::string::npos);
}

}  // namespace
}  // namespace devsim::testing
