/*
 * Checks how often wait_for_exit looks for a process and how long it sleeps in between, using a
 * fake that gives scripted answers and adds up the sleeps. The wait ends when the process is gone,
 * when the process list cannot be read, or when the timeout is used up.
 */
#include "updater/wait_for_exit.h"

#include <gtest/gtest.h>

#include "tests/updater/fake_system.h"

namespace ravelin_updater {
namespace {

using std::chrono::milliseconds;
using testing::FakeSystem;

// The fake gives answers in order and then repeats then_answer. An empty optional stands for an
// unreadable process list, which ends the wait at once.
struct WaitCase {
  const char* label;
  std::vector<std::optional<bool>> answers;  // then "not running"
  std::optional<bool> then_answer;
  milliseconds timeout;
  std::size_t expected_queries;
  milliseconds expected_wait;
};

class WaitForExit : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitForExit, PollsEveryHalfSecondUntilGoneOrDeadline) {
  const WaitCase& c = GetParam();
  FakeSystem fake;
  fake.process_answers.assign(c.answers.begin(), c.answers.end());
  fake.then_answer = c.then_answer;

  wait_for_exit("/opt/ravelin/Ravelin", c.timeout, fake.system());

  EXPECT_EQ(fake.queried_names.size(), c.expected_queries);
  EXPECT_EQ(fake.elapsed, c.expected_wait);
  for (const milliseconds sleep : fake.sleeps) EXPECT_EQ(sleep, milliseconds(500));
}

// At the limit of 15000 ms the looks fall at 0, 500 and so on up to 14500, which makes 30 looks
// and 30 sleeps. There is no look at the deadline itself, and so none at all for a zero timeout.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitForExit,
    ::testing::Values(
        WaitCase{"NotRunningAtStart", {}, false, WAIT_LIMIT, 1, milliseconds(0)},
        WaitCase{
            "EndsAfterThreePolls", {true, true, true}, false, WAIT_LIMIT, 4, milliseconds(1500)},
        WaitCase{"GivesUpAtTheFifteenSecondLimit", {}, true, WAIT_LIMIT, 30, milliseconds(15000)},
        WaitCase{"ShorterTimeout", {}, true, milliseconds(2000), 4, milliseconds(2000)},
        WaitCase{"ZeroTimeoutDoesNotLook", {}, true, milliseconds(0), 0, milliseconds(0)},
        WaitCase{"ListUnreadableAtStart", {std::nullopt}, true, WAIT_LIMIT, 1, milliseconds(0)},
        WaitCase{
            "ListFailsLater", {true, true, std::nullopt}, true, WAIT_LIMIT, 3, milliseconds(1000)}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

TEST(WaitForExitName, AsksForTheLastPathComponent) {
  FakeSystem fake;
  wait_for_exit(std::filesystem::path("/opt") / "my folder" / "Ravelin.exe", WAIT_LIMIT,
                fake.system());
  ASSERT_EQ(fake.queried_names.size(), 1u);
  EXPECT_EQ(fake.queried_names[0], "Ravelin.exe");
}

}  // namespace
}  // namespace ravelin_updater
