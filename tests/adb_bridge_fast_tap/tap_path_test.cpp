// The choice between written touch events and `input tap`, against a scripted device shell.
#include <functional>
#include <map>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adb_bridge/fast_tap.h"

namespace ravelin::touch {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Two devices: a button without axes, which must be passed over, and a touchscreen on event4. Its
// axis limit of 32767 sets the scale for the mapped points below.
const char* LISTING =
    "add device 1: /dev/input/event0\n  name:     \"Power Button\"\n  events:\n"
    "    KEY (0001): 0074\n  input props:\n    <none>\n"
    "add device 2: /dev/input/event4\n  name:     \"bst_touch\"\n  events:\n"
    "    KEY (0001): 014a\n"
    "    ABS (0003): 002f  : value 0, min 0, max 9, fuzz 0, flat 0, resolution 0\n"
    "                0035  : value 0, min 0, max 32767, fuzz 0, flat 0, resolution 0\n"
    "                0036  : value 0, min 0, max 32767, fuzz 0, flat 0, resolution 0\n"
    "                0039  : value 0, min 0, max 65535, fuzz 0, flat 0, resolution 0\n"
    "  input props:\n    INPUT_PROP_DIRECT\n";

// Decodes "printf '\ooo...' > NODE" frames back into (type, code, value) records.
std::vector<std::array<std::int64_t, 3>> written_records(const std::string& command) {
  std::vector<std::array<std::int64_t, 3>> records;
  std::string bytes;
  // Collects the down frame and the up frame of one command into a single run of bytes. The offset
  // 8 skips the word printf, the space and the opening quote; each byte then takes four
  // characters, a backslash and three octal digits.
  for (std::size_t at = command.find("printf '"); at != std::string::npos;
       at = command.find("printf '", at + 1)) {
    for (std::size_t i = at + 8; command[i] != '\''; i += 4)
      bytes.push_back(static_cast<char>(std::stoi(command.substr(i + 1, 3), nullptr, 8)));
  }
  // Assumes the 24-byte records of a 64-bit writer, which matches the x86_64 answer of the
  // scripted shell. The first 16 bytes hold the time and are skipped.
  for (std::size_t i = 0; i + 24 <= bytes.size(); i += 24) {
    // Reads n bytes with the lowest first. The cast to unsigned char keeps bytes from 0x80 up from
    // spreading their sign into the result.
    auto u = [&](std::size_t off, int n) {
      std::uint32_t v = 0;
      for (int k = n - 1; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(bytes[i + off + k]);
      return v;
    };
    // The value is signed, so 0xffffffff comes out as -1, the id that ends a contact.
    records.push_back({u(16, 2), u(18, 2), static_cast<std::int32_t>(u(20, 4))});
  }
  return records;
}

// Stands in for the device shell: it answers the probe's questions with fixed text and logs the
// commands for the tests to inspect. Tests change the fields before the first tap to shape what
// the probe finds. A command it does not know throws, so a changed probe fails loudly.
class ScriptedShell final : public TouchShell {
 public:
  bool writable = true;
  std::string listing = LISTING;
  std::string listener_output;  // what the health check's getevent reports
  std::function<std::string(const std::string&)> on_fast_tap = [](const std::string&) {
    return "ok\n";
  };
  bool unreachable = false;
  std::vector<std::string> commands;
  std::vector<std::string> listeners;

  std::string run(const std::string& command) override {
    // Logged before anything can throw, so failed commands are counted too.
    commands.push_back(command);
    if (unreachable) throw std::runtime_error("device offline");
    if (command == "getprop ro.build.version.release") return "9\n";
    if (command == "getprop ro.product.cpu.abi") return "x86_64\n";
    if (command == "getevent -p") return listing;
    if (command.starts_with("test -w /dev/input/event4")) return writable ? "yes\n" : "no\n";
    if (command == "dumpsys input") return "      SurfaceOrientation: 0\n";
    if (command == "wm size") return "Physical size: 1600x900\n";
    if (command.starts_with("printf ")) return on_fast_tap(command);
    if (command.starts_with("input tap ")) return "";
    throw std::logic_error("unexpected command " + command);
  }

  // Hands back the listener text as it stood at this call, so listener_output must be set before
  // the tap that runs the health check. The time argument is ignored.
  std::unique_ptr<PendingOutput> start(const std::string& command, double) override {
    listeners.push_back(command);
    struct Canned final : PendingOutput {
      std::string text;
      std::string collect() override { return text; }
    };
    auto pending = std::make_unique<Canned>();
    pending->text = listener_output;
    return pending;
  }

  // Keeps only the commands that touch the screen, written or through input tap, in the order they
  // were sent.
  std::vector<std::string> taps() const {
    std::vector<std::string> out;
    for (const auto& c : commands)
      if (c.starts_with("printf ") || c.starts_with("input tap")) out.push_back(c);
    return out;
  }
};

// What getevent prints for the health check's tap, one step outside both axes.
std::string confirmation() {
  // Ten events, six for the touch and four for the lift, which matches the count given to
  // getevent. The position 0x8000 is 32768, one above the axis limit of 32767.
  return "0003 002f 00000000\n0003 0039 00000a0a\n0003 0035 00008000\n0003 0036 00008000\n"
         "0001 014a 00000001\n0000 0000 00000000\n0003 002f 00000000\n0003 0039 ffffffff\n"
         "0001 014a 00000000\n0000 0000 00000000\n";
}

TEST(TapPath, WritableConfirmedNodeGetsWrittenFramesAtTheMappedPoint) {
  ScriptedShell shell;
  shell.listener_output = confirmation();
  TapPath path(shell);
  path.tap(800, 450);
  path.tap(0, 899);

  // The check ran on the first tap alone; the second tap relies on its result.
  ASSERT_EQ(shell.listeners.size(), 1u);
  EXPECT_EQ(shell.listeners[0], "getevent -c 10 /dev/input/event4");
  auto taps = shell.taps();
  ASSERT_EQ(taps.size(), 3u);  // the health check and two taps, no input tap
  auto first = written_records(taps[1]);
  using R = std::array<std::int64_t, 3>;
  ASSERT_GE(first.size(), 10u);
  EXPECT_EQ(first[0], (R{3, 0x2f, 0}));
  EXPECT_EQ(first[1], (R{3, 0x39, 1}));
  // The axis has 32768 steps, so half of the 1600 pixel width lands on 800 * 32768 / 1600 = 16384.
  EXPECT_EQ(first[2], (R{3, 0x35, 16384}));
  EXPECT_EQ(first[3], (R{3, 0x36, 16384}));
  auto second = written_records(taps[2]);
  EXPECT_EQ(second[1], (R{3, 0x39, 2})) << "each tap has a fresh tracking id";
  EXPECT_EQ(second[2], (R{3, 0x35, 0}));
  // 899 * 32768 / 900 is about 32731.6, rounded to 32732. Scaling by 32767 instead would give
  // 32731.
  EXPECT_EQ(second[3], (R{3, 0x36, 32732}));
  EXPECT_THAT(taps[1], HasSubstr("sleep 0.020"));
  EXPECT_TRUE(path.fast());
  EXPECT_THAT(path.description(), StartsWith("tap path: written touch events"));
}

TEST(TapPath, FallsBackToInputTapWhenTheFastPathIsNotAvailable) {
  struct Case {
    const char* name;
    std::function<void(ScriptedShell&)> setup;
    const char* reason;
  };
  // Each reason must show up in the description, which tells how far the probe came: finding the
  // node, checking write access, sending the test tap, or matching the events seen.
  const Case cases[] = {
      {"not writable", [](ScriptedShell& s) { s.writable = false; }, "not writable"},
      {"no touchscreen", [](ScriptedShell& s) { s.listing = "add device 1: /dev/input/event0\n"; },
       "no touchscreen"},
      {"health check unseen", [](ScriptedShell& s) { s.listener_output = "0000 0000 00000000\n"; },
       "getevent saw 1 events, the first 0 of 10"},
      {"health check frame split by the writer",
       [](ScriptedShell& s) {
         // Swaps the second event for a broken one of the same length. The first still matches, so
         // the count stops at 1 of 10.
         std::string split = confirmation();
         split.replace(split.find("0003 0039 00000a0a"), 18, "0000 0000 0a000000");
         s.listener_output = split;
       },
       "the first 1 of 10"},
      {"health check write refused",
       [](ScriptedShell& s) {
         // The listener saw all it should, but the shell did not print ok. Both are needed before
         // the node is used.
         s.listener_output = confirmation();
         s.on_fast_tap = [](const std::string&) {
           return "/system/bin/sh: can't create /dev/input/event4: Permission denied\n";
         };
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    ScriptedShell shell;
    c.setup(shell);
    TapPath path(shell);
    path.tap(100, 200);
    auto taps = shell.taps();
    ASSERT_FALSE(taps.empty()) << c.name;
    // Looks at the last entry because a failed health check leaves its own written tap in the log
    // before it.
    EXPECT_EQ(taps.back(), "input tap 100 200") << c.name;
    EXPECT_FALSE(path.fast()) << c.name;
    EXPECT_THAT(path.description(), HasSubstr(c.reason)) << c.name;
    EXPECT_THAT(path.description(), StartsWith("tap path: input tap")) << c.name;
  }
}

TEST(TapPath, AFailedWrittenTapIsRepeatedAsInputTapAndTheDeviceStaysThere) {
  // The two ways a write can fail, an error text in place of ok and an exception, must lead to the
  // same result.
  for (bool throws : {false, true}) {
    ScriptedShell shell;
    shell.listener_output = confirmation();
    TapPath path(shell);
    path.tap(5, 5);  // health check, then a written tap
    int written = 0;
    // Swapped in after the first tap, so the health check and one good tap have passed and only
    // later writes fail.
    shell.on_fast_tap = [&](const std::string&) -> std::string {
      ++written;
      if (throws) throw std::runtime_error("stream closed");
      return "printf: write error: No space left on device\n";
    };
    path.tap(300, 400);
    path.tap(301, 401);
    auto taps = shell.taps();
    // Health check, written tap, failed write, then two input taps. The tap at 300, 400 is sent
    // again by the other route, and the next one no longer tries the node, so written stays at 1.
    ASSERT_EQ(taps.size(), 5u);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(taps[3], "input tap 300 400");
    EXPECT_EQ(taps[4], "input tap 301 401");
    EXPECT_FALSE(path.fast());
  }
}

TEST(TapPath, AnUnreachableDeviceFailsTheTapInsteadOfCountingIt) {
  ScriptedShell shell;
  shell.unreachable = true;
  TapPath path(shell);
  // The failed probe alone would only switch to input tap. That command fails as well, and its
  // error must reach the caller, or a tap that never happened would pass as done.
  EXPECT_THROW(path.tap(1, 1), std::runtime_error);
  EXPECT_THAT(path.description(), HasSubstr("probe failed: device offline"));
}

}  // namespace
}  // namespace ravelin::touch
