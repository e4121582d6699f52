/*
 * Checks how a running process is recognised by its image name, using made-up inputs and no real
 * processes. proc_entry_matches judges one Linux process from its executable path, first argument
 * and command name, while tasklist_lists_image searches the text printed by the Windows tasklist
 * command. Both ignore case.
 */
#include "updater/process_match.h"

#include <gtest/gtest.h>

namespace ravelin_updater {
namespace {

struct ProcCase {
  const char* exe;
  const char* argv0;
  const char* comm;
  const char* image;
  bool matches;
};

class ProcEntryMatches : public ::testing::TestWithParam<ProcCase> {};

TEST_P(ProcEntryMatches, ByExeArgv0OrCutCommandName) {
  const ProcCase& c = GetParam();
  EXPECT_EQ(proc_entry_matches(c.exe, c.argv0, c.comm, c.image), c.matches)
      << c.exe << " | " << c.argv0 << " | " << c.comm << " vs " << c.image;
}

// One matching source is enough, and paths count by their last part only, so a folder called
// Ravelin does not match. "RavelinUpdater.exe" has 18 characters and is cut to "RavelinUpdater."
// with 15; the 14 characters of "RavelinUpdater" are therefore a different name. An empty image
// matches nothing, even where the other fields are empty too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcEntryMatches,
    ::testing::Values(ProcCase{"/opt/r/Ravelin", "/opt/r/Ravelin", "Ravelin", "Ravelin", true},
                      ProcCase{"/opt/r/RAVELIN", "", "", "ravelin", true},
                      ProcCase{"/bin/dash", "./Ravelin", "dash", "Ravelin", true},
                      ProcCase{"/bin/dash", "/bin/sh", "Ravelin", "Ravelin", true},
                      // the kernel keeps 15 characters of the command name
                      ProcCase{"", "", "RavelinUpdater.", "RavelinUpdater.exe", true},
                      ProcCase{"", "", "RavelinUpdater", "RavelinUpdater.exe", false},
                      // near names are other programs
                      ProcCase{"/opt/r/RavelinUpdater", "RavelinUpdater", "RavelinUpdater",
                               "Ravelin", false},
                      ProcCase{"/opt/r/Ravelin.old", "", "Ravelin.old", "Ravelin", false},
                      ProcCase{"/opt/Ravelin/app", "/opt/Ravelin/app", "app", "Ravelin", false},
                      ProcCase{"", "", "", "", false}));

TEST(TasklistListsImage, FindsTheImageNameWithoutRegardToCase) {
  const char* listing =
      "\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n"
      "========================= ======== ================ =========== ============\r\n"
      "ravelin.EXE                   4242 Console                    1     81,204 K\r\n";
  EXPECT_TRUE(tasklist_lists_image(listing, "Ravelin.exe"));
  // With no match tasklist prints a notice instead of a table, so output that is not empty must
  // not count as a hit.
  EXPECT_FALSE(tasklist_lists_image(
      "INFO: No tasks are running which match the specified criteria.\r\n", "Ravelin.exe"));
  EXPECT_FALSE(tasklist_lists_image("", "Ravelin.exe"));
}

}  // namespace
}  // namespace ravelin_updater
