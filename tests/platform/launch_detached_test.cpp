/*
 * Checks that a detached launch passes folder, arguments and streams on unchanged, leaves no child
 * behind and reports a failed start as an exception. The fixture writes a shell script into a
 * temporary folder; the launched script records what it received in its working folder, and the
 * test polls for that record and compares it field by field. The launch returns before the script
 * has finished, so the record must be waited for. The last test is separate and checks the folder
 * of the running executable.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"

namespace ravelin::platform {
namespace {

namespace fs = std::filesystem;

// Records, NUL-separated, into "record" in its working folder: the folder, where its three
// standard streams lead, its session id, then every argument.
constexpr const char* RECORDER = R"(#!/bin/sh
fd0=$(readlink /proc/$$/fd/0)
fd1=$(readlink /proc/$$/fd/1)
fd2=$(readlink /proc/$$/fd/2)
sid=$(cut -d' ' -f6 /proc/$$/stat)
{
  printf '%s\0' "$PWD" "$fd0" "$fd1" "$fd2" "$sid"
  printf '%s\0' "$@"
} > record.tmp
mv record.tmp record
)";

// Each NUL ends a field, so empty fields survive: "a\0\0" gives "a" and "". Text after the last
// NUL is dropped; the recorder ends every field with one.
std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\0') continue;
    parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// True when this process has no child left, running or zombie.
bool has_no_children() {
  int status = 0;
  // With WNOHANG the call returns 0 while a child runs and the child's pid for a zombie, which it
  // also reaps; only -1 with ECHILD means there is none.
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class LaunchDetached : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders. The
    // blanks and the non-ASCII letter below put the path handling to the test as well.
    root_ = fs::temp_directory_path() / ("ravelin-launch-" + std::to_string(getpid()));
    fs::create_directories(root_ / "tool dir");
    work_ = root_ / "work dir ğ";
    fs::create_directories(work_);
    recorder_ = root_ / "tool dir" / "recorder.sh";
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is launched.
    std::ofstream(recorder_) << RECORDER;
    fs::permissions(recorder_, fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so a failed cleanup cannot fail the test.
    fs::remove_all(root_, ec);
  }

  // The recorder's output once it has written it; bounded, since it runs on its own.
  std::optional<std::vector<std::string>> wait_for_record() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const fs::path record = work_ / "record";
    while (std::chrono::steady_clock::now() < deadline) {
      // Seeing the file is enough: the script writes record.tmp and renames it, so "record" never
      // appears half written.
      if (fs::exists(record)) {
        std::ifstream in(record, std::ios::binary);
        return split_nul(std::string(std::istreambuf_iterator<char>(in), {}));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  fs::path root_;
  fs::path work_;
  fs::path recorder_;
};

TEST_F(LaunchDetached, StartsInTheWorkingFolderWithTheArgumentsIntact) {
  // Blanks, quotes, an empty string, a line break and characters that a shell would expand: each
  // must arrive as one unchanged argument.
  const std::vector<std::string> args = {"plain",         "two words", "with \"quotes\"", "",
                                         "back\\slash\\", "Türkçe ı",  "line\nbreak",     "*",
                                         "$HOME",         "'single'"};
  launch_detached(recorder_, args, work_);
  EXPECT_TRUE(has_no_children());

  auto record = wait_for_record();
  ASSERT_TRUE(record.has_value()) << "the launched program wrote nothing";
  // Five fields come before the arguments: the folder, three streams and the session id.
  ASSERT_EQ(record->size(), 5 + args.size());
  // The temporary folder may be reached through a symbolic link, so the expected path is resolved
  // first.
  EXPECT_EQ(fs::path((*record)[0]), fs::canonical(work_));
  for (int fd = 1; fd <= 3; ++fd) EXPECT_EQ((*record)[fd], "/dev/null") << "stream " << fd - 1;
  EXPECT_NE(std::stol((*record)[4]), static_cast<long>(getsid(0))) << "same session as caller";
  EXPECT_EQ(std::vector<std::string>(record->begin() + 5, record->end()), args);
}

TEST_F(LaunchDetached, AProgramThatCannotStartIsAnError) {
  const fs::path not_executable = root_ / "tool dir" / "data.txt";
  std::ofstream(not_executable) << "no program";
  fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);

  struct Case {
    fs::path exe;
    fs::path dir;
    std::string mentions;
  };
  const Case cases[] = {
      {root_ / "missing.exe", work_, "missing.exe"},
      {not_executable, work_, "data.txt"},
      {recorder_, root_ / "no such folder", "no such folder"},
  };
  for (const auto& c : cases) {
    try {
      launch_detached(c.exe, {"x"}, c.dir);
      // ADD_FAILURE does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.exe << " in " << c.dir;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
    // A failed start must not leave a zombie either.
    EXPECT_TRUE(has_no_children());
  }
  EXPECT_FALSE(fs::exists(work_ / "record"));
}

TEST(ProgramFolder, HoldsTheRunningExecutable) {
  const fs::path folder = program_folder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(fs::exists(folder / executable_name("platform_tests")));
}

}  // namespace
}  // namespace ravelin::platform
