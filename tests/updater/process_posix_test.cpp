// The POSIX process helper against real processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/updater/temp_folder.h"
#include "updater/process.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// An upper limit, not a fixed wait: polling stops as soon as the condition holds, so only a
// failing check takes this long.
constexpr auto DEADLINE = std::chrono::seconds(10);

// Polls until the condition holds or the deadline passes.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return condition();
}

// A child that calls itself `name` (cut at 15 characters by the kernel) and waits.
class NamedChild {
 public:
  // The child never leaves its loop and so never runs test code. The parent returns at once,
  // perhaps before the child has set its name, which is why tests poll for the name instead of
  // asking once.
  explicit NamedChild(const std::string& name) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
      while (true) ::pause();
    }
  }
  // A copy would hold the same process id, and both destructors would kill and reap it.
  NamedChild(const NamedChild&) = delete;
  NamedChild& operator=(const NamedChild&) = delete;
  // The order matters: the child pauses forever, so waiting for it before killing it would never
  // return.
  ~NamedChild() {
    kill();
    reap();
  }
  pid_t pid() const { return pid_; }
  void kill() {
    // The guard matters because kill with -1, the value after a failed fork or after reaping,
    // would signal every process the user may signal.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  void reap() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    // After reaping, the system may give the id to another process. Forgetting it turns later
    // calls, including those from the destructor, into no-ops.
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The process id keeps test runs going on at the same time from seeing each other's probes.
std::string unique_name(const char* stem) { return stem + std::to_string(::getpid()); }

TEST(ImageRunning, SeesAProcessByItsCommandNameUntilItEnds) {
  // "RvProbe" has 7 characters, and a Linux process id has at most 7 digits, which makes 14 of the
  // 15 available.
  const std::string name = unique_name("RvProbe");  // short enough to survive the cut
  EXPECT_EQ(image_running(name), std::optional<bool>(false));
  NamedChild child(name);
  EXPECT_TRUE(eventually([&] { return image_running(name) == std::optional<bool>(true); }));
  // substr(7) removes "RvProbe" and keeps the digits, so the name asked for differs only in case.
  EXPECT_TRUE(eventually([&] { return image_running("rvprobe" + name.substr(7)) == true; }))
      << "case must not matter";
  child.kill();
  // Killed but not yet reaped: a zombie holds no executable and does not count.
  EXPECT_TRUE(eventually([&] { return image_running(name) == std::optional<bool>(false); }));
  child.reap();
  EXPECT_EQ(image_running(name), std::optional<bool>(false));
}

TEST(ImageRunning, LongNamesMatchOnTheirFirstFifteenCharacters) {
  // The forked child still runs the test program, so only its command name can match. With process
  // id 12345 the kernel keeps "Rv12345-a-rathe", and the full name has to be cut the same way
  // before comparing.
  const std::string name = "Rv" + std::to_string(::getpid()) + "-a-rather-long-name.exe";
  NamedChild child(name);
  EXPECT_TRUE(eventually([&] { return image_running(name) == std::optional<bool>(true); }));
}

TEST(ImageRunning, SeesAProgramByItsExecutableFileName) {
  TempFolder temp;
  const std::string name = unique_name("RavelinExeProbe-");
  const fs::path program = temp / name;
  // Copying a real program gives it a file name of its own without having to build one.
  fs::copy_file("/bin/sleep", program);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // argv[0] and the command name say "sleep"; only the executable carries the name.
    ::execl(program.c_str(), "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Polling covers the time between fork and exec, when the child still runs the test program's
  // executable.
  EXPECT_TRUE(eventually([&] { return image_running(name) == std::optional<bool>(true); }));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // waitpid has already returned, so the process is gone and a single query is enough.
  EXPECT_EQ(image_running(name), std::optional<bool>(false));
}

std::string session_of(const std::string& stat_line) {
  // The command name stands in brackets and may itself hold blanks or brackets, so the fields are
  // counted from the last ")". In "42 (a) b) S 1 42 42" the text read is "S 1 42 42", and its
  // fourth field is the session.
  std::istringstream fields(stat_line.substr(stat_line.rfind(')') + 2));
  std::string state, parent, group, session;
  fields >> state >> parent >> group >> session;
  return session;
}

TEST(StartDetached, RunsTheProgramWithoutArgumentsInItsFolderAndOwnSession) {
  TempFolder temp;
  // The blank and the letters outside ASCII check that the path reaches the new process unchanged.
  const fs::path folder = temp / "kurulum klasörü";
  const fs::path record = temp / "record.txt";
  const fs::path program = folder / "Ravelin";
  // The script records its folder, argument count, process id and stat line, in the order they are
  // read back below. It writes to a temporary name and then renames it, so once record.txt exists
  // it is complete.
  write_file(program, "#!/bin/sh\n{ pwd; echo \"$#\"; echo $$; cat /proc/$$/stat; } > '" +
                          record.string() + ".tmp'\nmv '" + record.string() + ".tmp' '" +
                          record.string() + "'\n");
  fs::permissions(program, static_cast<fs::perms>(0755), fs::perm_options::replace);

  start_detached(program, folder);

  // An ASSERT, because without the record there is nothing to read and the checks below would only
  // add misleading failures.
  ASSERT_TRUE(eventually([&] { return fs::exists(record); }));
  std::istringstream lines(read_file(record));
  std::string working_folder, argument_count, pid, stat_line;
  std::getline(lines, working_folder);
  std::getline(lines, argument_count);
  std::getline(lines, pid);
  std::getline(lines, stat_line);
  EXPECT_EQ(working_folder, folder.string());
  EXPECT_EQ(argument_count, "0");
  // A session carries the process id of its leader, so equal numbers mean the program started its
  // own session and did not stay in that of the test.
  EXPECT_EQ(session_of(stat_line), pid) << "the program leads a session of its own";
}

TEST(StartDetached, FailsWithTheReasonWhenTheProgramCannotStart) {
  TempFolder temp;
  const fs::path not_executable = temp / "Ravelin";
  write_file(not_executable, "just text");
  // Without an execute bit the system refuses the file before looking at its contents, hence
  // "Permission denied".
  fs::permissions(not_executable, static_cast<fs::perms>(0644), fs::perm_options::replace);
  struct Case {
    fs::path program;
    const char* reason;
  };
  // The system's reason has to reach the caller as an exception that also names the program, not
  // get lost in a child process.
  for (const Case& c : {Case{temp / "missing", "No such file or directory"},
                        Case{not_executable, "Permission denied"}}) {
    SCOPED_TRACE(c.program);
    try {
      start_detached(c.program, temp.path());
      ADD_FAILURE() << "started";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.reason));
      EXPECT_THAT(error.what(), HasSubstr(c.program.string()));
    }
  }
}

}  // namespace
}  // namespace ravelin_updater
