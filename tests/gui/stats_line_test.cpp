// The statistics line's format, and the dry-run variables of the program's environment.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "gui_adb/panel/stats_line.h"
#include "gui_adb/run_control/dry_run_environment.h"

namespace ravelin::gui {
namespace {

// Checks two conversions against tables: battle figures into the exact statistics line, and the
// two dry-run strings into a run environment. Each case makes one call on fresh input, so the
// cases do not affect one another. For the environment, refused values are also counted through
// the lines written to the error stream.
TEST(StatsLineTest, OneDecimalRoundedToNearestAndCommasInTheLoot) {
  struct Case {
    BotStats stats;
    const char* line;
  };
  // Rounding carries over, as 59.96 becomes 60.0, and works from the full value, as 1234.449
  // becomes 1234.4. Minutes get no thousands comma, unlike loot, which is tried up to the largest
  // signed 64-bit number.
  const Case cases[] = {
      {{0, 0.0, 0, 0, 0},
       "Savaş: 0   |   Süre: 0.0 dk   |   Ganimet: 0 altın / 0 iksir / 0 karanlık"},
      {{3, 0.04, 999, 1000, 12},
       "Savaş: 3   |   Süre: 0.0 dk   |   Ganimet: 999 altın / 1,000 iksir / 12 karanlık"},
      {{12, 12.36, 1234567, 1000000, 100000},
       "Savaş: 12   |   Süre: 12.4 dk   |   Ganimet: 1,234,567 altın / 1,000,000 iksir / 100,000 "
       "karanlık"},
      {{1, 1.5, 0, 0, 0},
       "Savaş: 1   |   Süre: 1.5 dk   |   Ganimet: 0 altın / 0 iksir / 0 karanlık"},
      {{1, 59.96, 9'223'372'036'854'775'807, 0, 0},
       "Savaş: 1   |   Süre: 60.0 dk   |   Ganimet: 9,223,372,036,854,775,807 altın / 0 iksir / 0 "
       "karanlık"},
      {{7, 1234.449, 0, 0, 0},
       "Savaş: 7   |   Süre: 1234.4 dk   |   Ganimet: 0 altın / 0 iksir / 0 karanlık"},
  };
  for (const Case& c : cases) EXPECT_EQ(stats_line(c.stats), c.line);
}

TEST(DryRunVariablesTest, GoodValuesApplyAndBadOnesKeepTheDefaultWithALine) {
  struct Case {
    const char* server;
    const char* scale;
    std::string host;
    int port;
    double time_scale;
    int error_lines;
  };
  // The two values are judged separately: "h:1" with "nan" keeps host h and port 1 while the scale
  // stays 1.0, at the cost of one line. Text after a number, as in "10x", is refused too.
  const Case cases[] = {
      {nullptr, nullptr, "127.0.0.1", 5037, 1.0, 0},
      {"127.0.0.1:5137", "10", "127.0.0.1", 5137, 10.0, 0},
      {"localhost:6000", "0.5", "localhost", 6000, 0.5, 0},
      {"127.0.0.1", "0", "127.0.0.1", 5037, 1.0, 2},
      {"127.0.0.1:70000", "-3", "127.0.0.1", 5037, 1.0, 2},
      {":5037", "fast", "127.0.0.1", 5037, 1.0, 2},
      {"", "inf", "127.0.0.1", 5037, 1.0, 2},
      {"h:1", "nan", "h", 1, 1.0, 1},
      {"h:2", "10x", "h", 2, 1.0, 1},
  };
  for (const Case& c : cases) {
    // A new stream for each case keeps earlier error lines out of the count.
    std::ostringstream errors;
    const run_control::RunEnvironment env = with_dry_run_variables({}, c.server, c.scale, errors);
    // A null pointer cannot become a std::string, so an unset value gets its own label.
    const std::string label =
        std::string(c.server ? c.server : "(unset)") + " / " + (c.scale ? c.scale : "(unset)");
    EXPECT_EQ(env.server.host, c.host) << label;
    EXPECT_EQ(env.server.port, c.port) << label;
    EXPECT_EQ(env.time_scale, c.time_scale) << label;
    const std::string text = errors.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.error_lines) << label << ": " << text;
  }
}

}  // namespace
}  // namespace ravelin::gui
