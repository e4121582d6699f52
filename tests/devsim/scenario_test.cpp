/*
 * Follows a scenario from text to timed execution. parse_scenario turns lines into steps sorted by
 * time; a ScenarioRunner waits until each step is due and hands it to a callback, until the steps
 * run out, the callback returns false or stop is called. Two runner tests replace the wait with a
 * function that returns at once, and the last one interrupts the real wait.
 */
#include "devsim/scenario.h"

#include <gtest/gtest.h>

#include <sstream>

namespace devsim {
namespace {

using namespace std::chrono_literals;

TEST(ScenarioFile, ParsesTimedCommandsInTimeOrder) {
  std::istringstream file(
      "# a comment\n"
      "\n"
      "5 crash-game\n"
      "  0.5\toffline 2  \r\n"
      "5 popup\n"
      "0 boot 3\n");
  auto steps = parse_scenario(file);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].command, "boot 3");
  // Comments and blank lines count too: "boot 3" stands on the sixth line of the text although it
  // is sorted first.
  EXPECT_EQ(steps[0].line_number, 6);
  EXPECT_DOUBLE_EQ(steps[1].at_seconds, 0.5);
  EXPECT_EQ(steps[1].command, "offline 2");
  // Equal times keep the file's order.
  EXPECT_EQ(steps[2].command, "crash-game");
  EXPECT_EQ(steps[3].command, "popup");
}

TEST(ScenarioFile, BadLinesNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // NaN needs its own row because it compares false with both limits, so a check for "below 0 or
  // above 86400" alone would let it through. Blanks after the time do not count as a command.
  const std::vector<Case> cases = {
      {"1 popup\nsoon popup\n", "line 2: \"soon\" is not a time in seconds (0 to 86400)"},
      {"-1 popup\n", "line 1: \"-1\" is not a time in seconds (0 to 86400)"},
      {"3\n", "line 1: no command after the time"},
      {"3   \n", "line 1: no command after the time"},
      {"nan exit\n", "line 1: \"nan\" is not a time in seconds (0 to 86400)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream file(c.text);
    try {
      parse_scenario(file);
      ADD_FAILURE() << "no error";
    } catch (const ScenarioError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  EXPECT_THROW(load_scenario("/nonexistent/scenario.txt"), ScenarioError);
}

TEST(ScenarioRunner, RunsEachStepAtItsTimeFromTheOrigin) {
  // An origin other than the clock's zero point shows that due times are counted from it: the step
  // at 0.25 is due at 100.25 s, which is recorded as 250 ms.
  const auto origin = std::chrono::steady_clock::time_point{} + 100s;
  std::vector<std::chrono::milliseconds> waited_until;
  std::vector<std::string> ran;
  ScenarioRunner runner(
      {{0, "boot 3", 1}, {0.25, "garble-capture", 2}, {2, "popup", 3}},
      [&](const ScenarioStep& step) {
        ran.push_back(step.command);
        return true;
      },
      [&](std::chrono::steady_clock::time_point due) {
        waited_until.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(due - origin));
        return true;
      });
  runner.start(origin);
  runner.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"boot 3", "garble-capture", "popup"}));
  EXPECT_EQ(waited_until, (std::vector<std::chrono::milliseconds>{0ms, 250ms, 2000ms}));
}

TEST(ScenarioRunner, ExitEndsTheRun) {
  std::vector<std::string> ran;
  ScenarioRunner runner(
      {{0, "popup", 1}, {0, "exit", 2}, {0, "crash-game", 3}},
      [&](const ScenarioStep& step) {
        ran.push_back(step.command);
        // All three steps are due at 0, so only this false result keeps "crash-game" from running.
        // The "exit" step itself is still recorded.
        return step.command != "exit";
      },
      [](auto) { return true; });
  runner.start();
  runner.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"popup", "exit"}));
}

TEST(ScenarioRunner, StopWakesARealWaitAtOnce) {
  bool ran = false;
  // Without a wait function the runner really waits, here for 86400 s, a whole day. The callback's
  // assignment also serves as its true result.
  ScenarioRunner runner({{86400, "exit", 1}}, [&](const ScenarioStep&) { return ran = true; });
  runner.start();
  const auto before = std::chrono::steady_clock::now();
  runner.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace devsim
