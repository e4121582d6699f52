// The command line of ravelin-headless and the exact form of its closing stats line.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_adb/run_control/headless_options.h"
#include "gui_adb/run_control/stats_line.h"

namespace ravelin::run_control {
namespace {

// Calls parse_headless_options and stats_json_line directly, with no process, device or file
// involved. The parsing tests pass argument vectors without a program name and look at the fields
// of the returned HeadlessOptions, or at the HeadlessUsageError thrown instead. The stats test
// compares the written line byte for byte and then parses it as JSON, so both its look and its
// values are held. The tests share no state and can run in any order.
TEST(HeadlessOptionsTest, DefaultsWithoutArguments) {
  const HeadlessOptions o = parse_headless_options({});
  EXPECT_FALSE(o.folder);
  EXPECT_FALSE(o.battles);
  EXPECT_FALSE(o.check);
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.server.host, "127.0.0.1");
  EXPECT_EQ(o.server.port, 5037);
  EXPECT_EQ(o.time_scale, 1.0);
}

TEST(HeadlessOptionsTest, EveryOptionInBothForms) {
  // The folder name holds a space and letters outside ASCII, so a value must survive both forms
  // unsplit and become a path without losing its UTF-8.
  const HeadlessOptions spaced =
      parse_headless_options({"--folder", "/tmp/ş klasör", "--battles", "3", "--check", "--server",
                              "10.0.0.2:6000", "--time-scale", "25.5"});
  const HeadlessOptions joined =
      parse_headless_options({"--folder=/tmp/ş klasör", "--battles=3", "--check",
                              "--server=10.0.0.2:6000", "--time-scale=25.5"});
  for (const HeadlessOptions& o : {spaced, joined}) {
    // Has to stop the test when the folder is absent, because the next line dereferences the
    // optional.
    ASSERT_TRUE(o.folder);
    EXPECT_TRUE(o.folder->u8string() == u8"/tmp/ş klasör");
    // An empty optional never equals 3, so this also proves that the value is present.
    EXPECT_EQ(o.battles, 3);
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.server.host, "10.0.0.2");
    EXPECT_EQ(o.server.port, 6000);
    EXPECT_EQ(o.time_scale, 25.5);
  }
  // Zero must come back as a present value, unlike the empty optional that a command line without
  // --battles gives.
  EXPECT_EQ(parse_headless_options({"--battles", "0"}).battles, 0) << "0: no limit";
  EXPECT_TRUE(parse_headless_options({"--help"}).help);
}

TEST(HeadlessOptionsTest, BadArgumentsAreRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    // Text that the error message must contain: the option at fault or, for a stray word, the word
    // itself.
    std::string named;
  };
  // Several values slip past a careless check: "3x" starts with a valid number, the twenty nines
  // exceed a 64-bit integer, nan is neither below nor equal to 0, and 10001 is finite and
  // positive, so only an upper bound refuses it.
  const std::vector<Case> cases = {
      {{"--battles"}, "--battles"},
      {{"--battles", "-1"}, "--battles"},
      {{"--battles", "3x"}, "--battles"},
      {{"--battles", ""}, "--battles"},
      {{"--battles", "99999999999999999999"}, "--battles"},
      {{"--time-scale", "0"}, "--time-scale"},
      {{"--time-scale", "-2"}, "--time-scale"},
      {{"--time-scale", "nan"}, "--time-scale"},
      {{"--time-scale", "inf"}, "--time-scale"},
      {{"--time-scale", "10001"}, "--time-scale"},
      {{"--server", "localhost"}, "--server"},
      {{"--server", "host:0"}, "--server"},
      {{"--server", ":5037"}, "--server"},
      {{"--folder", ""}, "--folder"},
      {{"--check=yes"}, "--check"},
      {{"--repeat", "3"}, "--repeat"},
      {{"extra"}, "extra"},
  };
  for (const Case& c : cases) {
    try {
      parse_headless_options(c.args);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.args);
    } catch (const HeadlessUsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
}

TEST(StatsLineTest, KeysInTheRecordsOrderAndNumbersAsJsonWritesThem) {
  struct Case {
    BotStats stats;
    std::string line;
  };
  // 0.1 + 0.2 is not 0.3 in binary, so it needs all its digits to read back the same. A whole 3.0
  // keeps its ".0", 1e-5 gets a two-digit exponent, and NaN, which JSON cannot express, is written
  // as 0.0.
  const std::vector<Case> cases = {
      {{0, 0.0, 0, 0, 0},
       R"({"battles": 0, "elapsed_minutes": 0.0, "total_gold": 0, "total_elixir": 0, "total_dark": 0})"},
      {{10, 12.5, 1'234'567, 890'000, 4'321},
       R"({"battles": 10, "elapsed_minutes": 12.5, "total_gold": 1234567, "total_elixir": 890000, "total_dark": 4321})"},
      {{1, 0.1 + 0.2, 5, 6, 7},
       R"({"battles": 1, "elapsed_minutes": 0.30000000000000004, "total_gold": 5, "total_elixir": 6, "total_dark": 7})"},
      {{2, 3.0, 1, 1, 1},
       R"({"battles": 2, "elapsed_minutes": 3.0, "total_gold": 1, "total_elixir": 1, "total_dark": 1})"},
      {{2, 1e-5, 1, 1, 1},
       R"({"battles": 2, "elapsed_minutes": 1e-05, "total_gold": 1, "total_elixir": 1, "total_dark": 1})"},
      {{3, std::numeric_limits<double>::quiet_NaN(), 1, 2, 3},
       R"({"battles": 3, "elapsed_minutes": 0.0, "total_gold": 1, "total_elixir": 2, "total_dark": 3})"},
  };
  for (const Case& c : cases) {
    const std::string line = stats_json_line(c.stats);
    // Compared as text because key order and spacing count here; the parse below would accept
    // other spacing and order.
    EXPECT_EQ(line, c.line);
    // And it is JSON that reads back as the record.
    const nlohmann::json parsed = nlohmann::json::parse(line);
    EXPECT_EQ(parsed.at("battles").get<std::int64_t>(), c.stats.battles);
    EXPECT_EQ(parsed.at("total_gold").get<std::int64_t>(), c.stats.total_gold);
    // NaN went out as 0.0 and equals nothing, itself included, so only finite minutes can be
    // compared with the record.
    if (std::isfinite(c.stats.elapsed_minutes)) {
      EXPECT_EQ(parsed.at("elapsed_minutes").get<double>(), c.stats.elapsed_minutes);
    }
  }
}

}  // namespace
}  // namespace ravelin::run_control
