/*
 * Pins how a command line becomes DeviceOptions and what the error says when it cannot. The first
 * test compares the defaults of an empty command line with a long one that changes them. The
 * second runs a table of bad argument lists and looks for a fragment of text in each UsageError,
 * so wording outside the fragments may change freely.
 */
#include "devsim/options.h"

#include <gtest/gtest.h>

namespace devsim {
namespace {

TEST(DeviceOptions, DefaultsAndEveryOption) {
  DeviceOptions defaults = parse_device_options({});
  EXPECT_EQ(defaults.port, 5555);
  EXPECT_EQ(defaults.size.width, 1600);
  EXPECT_EQ(defaults.size.height, 900);
  EXPECT_FALSE(defaults.control_port);
  // Unset is different from zero: the optional itself is tested, so a seed of 0 given by the user
  // would still count as a seed.
  EXPECT_FALSE(defaults.seed);
  EXPECT_DOUBLE_EQ(defaults.speed, 1.0);
  EXPECT_DOUBLE_EQ(defaults.boot_seconds, 0.0);

  // Both spellings are mixed on purpose of coverage: "--size=1280x720" and "--touch-y=0:99" join
  // name and value, while others pass the value as the next argument. "--touch-writable" takes no
  // value; if it did, it would swallow "--rotation".
  DeviceOptions all = parse_device_options({"--port",
                                            "5600",
                                            "--size=1280x720",
                                            "--control-port",
                                            "5601",
                                            "--events",
                                            "e.jsonl",
                                            "--seed",
                                            "18446744073709551615",
                                            "--scenario",
                                            "s.txt",
                                            "--speed",
                                            "2.5",
                                            "--boot",
                                            "3",
                                            "--app",
                                            "test-pattern",
                                            "--app-option",
                                            "a=1",
                                            "--app-option",
                                            "b==2",
                                            "--touch-node",
                                            "7",
                                            "--touch-type",
                                            "a",
                                            "--touch-x",
                                            "-5:4090",
                                            "--touch-y=0:99",
                                            "--touch-writable",
                                            "--rotation",
                                            "3",
                                            "--input-cost-ms",
                                            "500"});
  EXPECT_EQ(all.port, 5600);
  EXPECT_EQ(all.size.width, 1280);
  EXPECT_EQ(all.size.height, 720);
  EXPECT_EQ(all.control_port, std::optional<std::uint16_t>(5601));
  EXPECT_EQ(all.events_path, "e.jsonl");
  // This is 2^64 - 1, the largest value the type holds. Parsing through a signed integer or a
  // double would lose it.
  EXPECT_EQ(all.seed, std::optional<std::uint64_t>(18446744073709551615ull));
  EXPECT_EQ(all.scenario_path, "s.txt");
  EXPECT_DOUBLE_EQ(all.speed, 2.5);
  EXPECT_DOUBLE_EQ(all.boot_seconds, 3.0);
  EXPECT_EQ(all.app, "test-pattern");
  // Repeated --app-option arguments add up in the map. Each is split at its first equals sign, so
  // "b==2" gives the name "b" and the value "=2".
  EXPECT_EQ(all.app_settings, (std::map<std::string, std::string>{{"a", "1"}, {"b", "=2"}}));
  EXPECT_EQ(all.touch.node_number, 7);
  EXPECT_FALSE(all.touch.type_b);
  // The argument was "-5:4090": a value that begins with a dash must still be taken as the value
  // of the option before it.
  EXPECT_EQ(all.touch.x.min, -5);
  EXPECT_EQ(all.touch.x.max, 4090);
  EXPECT_EQ(all.touch.y.max, 99);
  EXPECT_TRUE(all.touch.writable);
  EXPECT_EQ(all.touch.rotation, 3);
  EXPECT_DOUBLE_EQ(all.input_cost_ms, 500.0);
  EXPECT_TRUE(defaults.touch.type_b);
  EXPECT_FALSE(defaults.touch.writable);
  // Help is reported as a flag in the result, not as a UsageError.
  EXPECT_TRUE(parse_device_options({"--help"}).help);
}

TEST(DeviceOptions, BadValuesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The rows cover limits and half-parsed text. Port 70000 must be refused, not wrapped to 70000 -
  // 65536 = 4464, and seed -1 must not turn into a huge unsigned number. 99999999999999999999 is
  // above 2^64 - 1. "1.5" for the rotation must not be cut to 1, and the blank in "16 00x900" must
  // not end the number early. A missing value ("--seed" alone) and an empty one ("--events" with
  // "") have separate messages.
  const std::vector<Case> cases = {
      {{"--size", "0x900"}, "bad size \"0x900\""},
      {{"--touch-x", "10:10"}, "--touch-x: expected MIN:MAX"},
      {{"--touch-type", "c"}, "--touch-type: expected a or b"},
      {{"--rotation", "1.5"}, "--rotation: expected 0, 1, 2 or 3"},
      {{"--input-cost-ms", "-1"}, "--input-cost-ms: \"-1\" is not a number"},
      {{"--size", "1600*900"}, "bad size \"1600*900\": expected WxH"},
      {{"--size", "5000x900"}, "bad size \"5000x900\""},
      {{"--size", "x900"}, "bad size \"x900\""},
      {{"--size", "16 00x900"}, "bad size"},
      {{"--port", "70000"}, "--port: \"70000\" is not a port (1 to 65535)"},
      {{"--port", "0"}, "--port: \"0\" is not a port"},
      {{"--control-port", "-1"}, "--control-port: \"-1\" is not a port"},
      {{"--speed", "0"}, "--speed: \"0\" is not a number"},
      {{"--speed", "fast"}, "--speed: \"fast\" is not a number"},
      {{"--boot", "-2"}, "--boot: \"-2\" is not a number"},
      {{"--seed", "-1"}, "--seed: \"-1\" is not a whole number"},
      {{"--seed", "99999999999999999999"},
       "--seed: \"99999999999999999999\" is not a whole number"},
      {{"--seed"}, "--seed needs a value"},
      {{"--app", "tetris"}, "--app: no app named \"tetris\""},
      {{"--app-option", "=1"}, "--app-option: expected NAME=VALUE, got \"=1\""},
      {{"--app-option", "loss"}, "--app-option: expected NAME=VALUE"},
      {{"--events", ""}, "--events needs a file name"},
      {{"--colour", "red"}, "unknown option \"--colour\""},
      {{"stray"}, "unknown option \"stray\""},
  };
  for (const auto& c : cases) {
    // The row with "--seed" alone has one argument, so args[1] is read only after the size check.
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    try {
      parse_device_options(c.args);
      // Reached when no exception came. It records the failure and lets the loop go on to the
      // remaining rows; an exception of an unrelated type is not caught here and fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace devsim
