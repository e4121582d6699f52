/*
 * Checks that a running process is found by its whole file name in whatever case, and is no longer
 * found once it has ended. The fixture copies the sleep program under a name of its own, spawns it
 * and kills it at the end. The other tests look up this test program itself, a name that does not
 * exist, and a time limit already past.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"

// POSIX leaves the declaration of environ to the program; it hands this process's environment to
// the spawned copy.
extern char** environ;

namespace ravelin::platform {
namespace {

using namespace std::chrono_literals;

std::string lower(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char may hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A copy of sleep under a long mixed-case name (longer than the kernel's 15-character comm),
// running while the fixture lives.
class RunningProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ravelin-probe-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    name_ = "RavelinProbe_LongMixedCase_" + std::to_string(getpid()) + ".Exe";
    exe_ = dir_ / name_;
    std::filesystem::copy_file("/bin/sleep", exe_,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(exe_, std::filesystem::perms::owner_all);
    std::string path = exe_.string();
    // A bounded life, so the copy ends by itself if the test program dies before TearDown.
    std::string seconds = "60";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    // posix_spawn returns the error number itself instead of setting errno, so 0 is the success
    // value.
    ASSERT_EQ(posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ), 0);
  }

  void TearDown() override {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void stop() {
    // Makes a second call harmless, as when a test stops the process and TearDown follows. Without
    // it, kill would get -1, which signals every process the caller may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the process; until then it would remain as a zombie that still has a process entry.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path dir_;
  std::filesystem::path exe_;
  std::string name_;
  pid_t pid_ = -1;
};

TEST_F(RunningProbe, FindsTheProcessByItsFileNameWithoutRegardToCase) {
  EXPECT_TRUE(is_process_running(name_, 5s));
  EXPECT_TRUE(is_process_running(lower(name_), 5s));
  EXPECT_TRUE(is_process_running(upper(name_), 5s));
}

TEST_F(RunningProbe, MatchesTheWholeNameOnly) {
  // The first 15 characters are all that the kernel's own name keeps.
  EXPECT_FALSE(is_process_running(name_.substr(0, 15), 5s));
  EXPECT_FALSE(is_process_running(name_ + "x", 5s));
  EXPECT_FALSE(is_process_running(name_.substr(0, name_.size() - 1), 5s));
}

TEST_F(RunningProbe, AnEndedProcessIsNoLongerFound) {
  // Found first, so that the later miss is due to its end.
  ASSERT_TRUE(is_process_running(name_, 5s));
  stop();
  EXPECT_FALSE(is_process_running(name_, 5s));
}

TEST(ProcessRunning, NamesOfPlainProcessesAreFound) {
  // This test program itself, by the name it was started with.
  const auto self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(is_process_running(self, 5s));
  EXPECT_FALSE(is_process_running("no-such-program-ravelin-" + std::to_string(getpid()), 5s));
}

TEST(ProcessRunning, AnExpiredTimeLimitIsAnError) {
  // A negative limit has run out before the search begins, and that must throw rather than pass
  // for "not running".
  EXPECT_THROW(is_process_running("anything", -1ms), std::runtime_error);
}

}  // namespace
}  // namespace ravelin::platform
