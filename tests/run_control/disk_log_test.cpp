/*
 * Checks the daily log files: lines from several threads stay whole and in order, files change at
 * local midnight and at a size limit, old files are removed at start, and a disk that cannot be
 * written costs one warning instead of the run. A fake clock, mostly set through istanbul(), fixes
 * both the time stamp of a line and the date in the file name. Tests call flush() or destroy the
 * log before they read a file, because lines are queued. Full and read-only disks are set up in a
 * forked child, which reports by exit status.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_adb/run_control/disk_log.h"
#include "platform/local_time.h"
#include "platform/plain_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace ravelin::run_control {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::LogRecorder;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

constexpr int ISTANBUL = 180;  // minutes east of UTC

// Wall seconds of a local time in Istanbul.
double istanbul(int y, int mo, int d, int h, int mi, int s) {
  // Taking off the 180 minutes gives UTC: 09:30:05 in Istanbul is 06:30:05 UTC, which the
  // local_time of options_in turns back.
  return static_cast<double>(platform::days_from_civil(y, mo, d)) * 86400.0 + h * 3600 + mi * 60 +
         s - ISTANBUL * 60;
}

DiskLogOptions options_in(const fs::path& folder, std::shared_ptr<FakeClock> clock) {
  DiskLogOptions options;
  options.folder = folder;
  options.clock = std::move(clock);
  options.local_time = [](double wall) { return platform::civil_time(wall, ISTANBUL); };
  return options;
}

std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted. A ".1.log" then comes before the
  // plain ".log", since '1' sorts before 'l'.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const fs::path& file) {
  const std::string text = read_file(file);
  std::vector<std::string> lines;
  // The lines are views into text, so they are copied into strings before text goes away.
  for (std::string_view line : split_lines(text)) lines.emplace_back(line);
  return lines;
}

// Threads may interleave freely; only the order within one thread is checked. The clock stands
// still, so the 16,000 lines, about 5 MB, carry one time stamp and must fit in one file under the
// default size limit.
TEST(DiskLogTest, EightThreadsLeaveEveryLineWholeAndEachThreadInOrder) {
  TempFolder temp;
  auto clock = std::make_shared<FakeClock>(istanbul(2027, 1, 15, 9, 30, 5));
  constexpr int THREADS = 8;
  constexpr int LINES = 2000;
  {
    DiskLog log(options_in(temp / "logs", clock));
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&log, t] {
        // Long enough that a torn write would show; Turkish letters keep it multi-byte.
        const std::string body(300, static_cast<char>('a' + t));
        for (int i = 0; i < LINES; ++i)
          log.write("🧱 iş " + std::to_string(t) + " " + std::to_string(i) + " " + body);
      });
    }
    for (std::thread& th : threads) th.join();
  }  // the destructor writes what is still queued
  const std::vector<std::string> lines = lines_of(temp / "logs" / "ravelin-2027-01-15.log");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(THREADS * LINES));
  std::map<int, int> next;
  for (const std::string& line : lines) {
    ASSERT_TRUE(line.starts_with("09:30:05 🧱 iş ")) << line;
    const std::string rest = line.substr(std::string("09:30:05 🧱 iş ").size());
    // stoi stops at the first space, so this reads the thread number and the next call the line
    // number.
    const int t = std::stoi(rest);
    const std::size_t space = rest.find(' ');
    const int i = std::stoi(rest.substr(space + 1));
    // next[t] starts at 0, so a lost, repeated or swapped line of thread t breaks the count here.
    ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
    ++next[t];
    const std::string body(300, static_cast<char>('a' + t));
    ASSERT_TRUE(rest.ends_with(" " + body)) << line.substr(0, 60);
  }
}

TEST(DiskLogTest, RollsOverAtLocalMidnightAndAtTheSizeLimit) {
  TempFolder temp;
  auto clock = std::make_shared<FakeClock>(istanbul(2027, 1, 15, 23, 59, 58));
  DiskLogOptions options = options_in(temp.path(), clock);
  options.file_limit = 40;  // "HH:MM:SS " + 10 bytes + "\n" is 20: two lines a file
  {
    DiskLog log(options);
    log.write("gece 0001");
    // Empties the queue before the clock moves, so the line gets 23:59:58 whether it is stamped
    // when queued or when written.
    log.flush();
    clock->advance(1.0);
    log.write("gece 0002");
    log.write("gece 0003");  // same second, no room left: the day's next file
    log.flush();
    clock->advance(1.0);  // 00:00:00 of the next day
    // The .1 file still has room for another line, so only the new date can start this file.
    log.write("sabah 001");
    log.write("sabah\n02");  // a break inside a line stays one line in the file
  }
  EXPECT_EQ(file_names(temp.path()),
            (std::vector<std::string>{"ravelin-2027-01-15.1.log", "ravelin-2027-01-15.log",
                                      "ravelin-2027-01-16.log"}));
  // A line here takes 9 + 9 + 1 = 19 bytes: two make 38, and a third would make 57, over the limit
  // of 40.
  EXPECT_EQ(read_file(temp / "ravelin-2027-01-15.log"), "23:59:58 gece 0001\n23:59:59 gece 0002\n");
  EXPECT_EQ(read_file(temp / "ravelin-2027-01-15.1.log"), "23:59:59 gece 0003\n");
  EXPECT_EQ(read_file(temp / "ravelin-2027-01-16.log"), "00:00:00 sabah 001\n00:00:00 sabah 02\n");

  // A restart the same day goes on in the day's last file, then rolls on from there.
  {
    // The day's file already holds 38 bytes, so the new log must take account of what is on disk
    // to put its first line in the .1 file.
    DiskLog log(options);
    log.write("yeni 0001");
    log.write("yeni 0002");
  }
  EXPECT_EQ(read_file(temp / "ravelin-2027-01-16.log"), "00:00:00 sabah 001\n00:00:00 sabah 02\n");
  EXPECT_EQ(read_file(temp / "ravelin-2027-01-16.1.log"),
            "00:00:00 yeni 0001\n00:00:00 yeni 0002\n");
}

TEST(DiskLogTest, StartUpRemovesOnlyLogFilesOlderThanThirtyDays) {
  TempFolder temp;
  const std::vector<std::string> old = {"ravelin-2026-12-15.log", "ravelin-2026-12-15.3.log",
                                        "ravelin-2025-01-16.log"};
  const std::vector<std::string> kept = {"ravelin-2026-12-16.log",  // 30 days old: kept
                                         "ravelin-2027-01-14.2.log", "battles.csv",
                                         "ravelin-notes.txt",        "ravelin-2026-12-01.log.bak",
                                         "ravelin-2026-1-01.log"};
  for (const std::string& name : old) write_file(temp / name, "x\n");
  for (const std::string& name : kept) write_file(temp / name, "x\n");
  // One second past midnight on January 15 in Istanbul is still January 14 in UTC. By local date
  // the file of December 15 is 31 days old and goes; by UTC date it would be 30 days old and stay.
  auto clock = std::make_shared<FakeClock>(istanbul(2027, 1, 15, 0, 0, 1));
  {
    DiskLog log(options_in(temp.path(), clock));
    log.flush();
  }
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  // Nothing was logged, so no file for the current day may appear either.
  EXPECT_EQ(file_names(temp.path()), expected);
}

// One warning, no more disk writing, and logging goes on returning at once.
void expect_one_warning_and_carry_on(DiskLog& log, LogRecorder& warnings) {
  // The caller must already have set warnings as the log's failure sink. flush() has to return
  // even though nothing can be written.
  for (int i = 0; i < 200; ++i) log.write("⏳ satır " + std::to_string(i));
  log.flush();
  EXPECT_TRUE(log.failed());
  ASSERT_EQ(warnings.lines().size(), 1U);
  EXPECT_TRUE(warnings.lines()[0].starts_with("⚠️ ")) << warnings.lines()[0];
  for (int i = 0; i < 200; ++i) log.write("⏳ sonra " + std::to_string(i));
  log.flush();
  EXPECT_EQ(warnings.lines().size(), 1U);
}

struct BrokenDisk {
  std::string name;
  std::function<fs::path(const TempFolder&)> prepare;  // gives the log folder
};

TEST(DiskLogTest, ABrokenDiskCostsOneWarningAndTheRunGoesOn) {
  const BrokenDisk cases[] = {
      // Holds even as root, where permissions do not stop writes.
      {"folder under a regular file",
       [](const TempFolder& t) {
         write_file(t / "file", "x");
         return t / "file" / "logs";
       }},
      {"the day's file is a folder",
       [](const TempFolder& t) {
         // A folder cannot be opened for writing, so the failure comes at the file and not at its
         // parent folder.
         fs::create_directories(t / "logs" / "ravelin-2027-01-15.log");
         return t / "logs";
       }},
      {"no space left",
       [](const TempFolder& t) {
         fs::create_directories(t / "logs");
         // /dev/full opens normally but refuses writes with ENOSPC, so the failure comes only
         // after a successful open. The link's name must match the clock's date below.
         fs::create_symlink("/dev/full", t / "logs" / "ravelin-2027-01-15.log");
         return t / "logs";
       }},
  };
  for (const BrokenDisk& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    auto clock = std::make_shared<FakeClock>(istanbul(2027, 1, 15, 12, 0, 0));
    // Declared before the log so that it is destroyed after it; the log holds a callback that
    // writes here.
    LogRecorder warnings;
    DiskLog log(options_in(c.prepare(temp), clock));
    log.on_failure(warnings.callback());
    expect_one_warning_and_carry_on(log, warnings);
  }
}

TEST(DiskLogTest, AWarningBeforeItsSinkIsSetArrivesWhenTheSinkIs) {
  TempFolder temp;
  write_file(temp / "file", "x");
  auto clock = std::make_shared<FakeClock>();
  DiskLog log(options_in(temp / "file" / "logs", clock));
  log.write("ilk");
  log.flush();
  LogRecorder warnings;
  // The failure has already happened, so setting the sink must itself deliver the stored warning;
  // no further write or flush follows.
  log.on_failure(warnings.callback());
  ASSERT_EQ(warnings.lines().size(), 1U);
  EXPECT_TRUE(warnings.lines()[0].starts_with("⚠️ Günlük diske yazılamıyor"));
}

// Runs `body` in a child process; its exit status (77: the form is not available here).
int in_child(const std::function<int()>& body) {
  // fork copies only the calling thread, so body has to build its own DiskLog. Test macros in the
  // child would not reach the parent's results, hence the exit codes.
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and output buffers copied from the parent, which would otherwise
  // run or print twice.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives 128 plus its number, for example 137 for SIGKILL (9), which
  // cannot be taken for 0 or 77.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a mount namespace of its own, so that nothing is mounted outside the child.
bool mount_private_tmpfs(const fs::path& at, const char* options, unsigned long flags) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // A new namespace can still share mount events with the old one. Making the whole tree private
  // first keeps the tmpfs below out of the parent's view.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", at.c_str(), "tmpfs", flags, options) == 0;
}

// 0 when the log failed once, kept the lines before the failure whole and went on.
int log_until_full(const fs::path& folder) {
  // The return code says which check failed: 1 no failure seen, 2 wrong warnings, 3 too few lines,
  // 4 a damaged line.
  auto clock = std::make_shared<FakeClock>(istanbul(2027, 1, 15, 12, 0, 0));
  LogRecorder warnings;
  const std::string body(100, 'x');
  {
    DiskLog log(options_in(folder, clock));
    log.on_failure(warnings.callback());
    // Lines take 112 to 115 bytes, over 220 KB in all, while the callers leave room for 16 KiB:
    // roughly 140 lines fit before the failure.
    for (int i = 0; i < 2000; ++i) log.write(std::to_string(i) + " " + body);
    log.flush();
    if (!log.failed()) return 1;
  }
  if (warnings.lines().size() != 1 || !warnings.lines()[0].starts_with("⚠️ ")) return 2;
  const std::vector<std::string> lines = lines_of(folder / "ravelin-2027-01-15.log");
  if (lines.size() < 10) return 3;
  // The last one may be cut where the disk filled.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != "12:00:00 " + std::to_string(i) + " " + body) return 4;
  }
  return 0;
}

struct ChildDisk {
  std::string name;
  std::function<int(const fs::path&)> run;  // in the child; 77 when the form is not available
};

TEST(DiskLogTest, AFullOrReadOnlyDiskInAChildProcess) {
  const ChildDisk cases[] = {
      {"file size limit",
       [](const fs::path& folder) {
         ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
         // Soft and hard limit of 16 KiB for a file. It stays with the process, which is why this
         // runs in a child.
         const rlimit limit{16 * 1024, 16 * 1024};
         if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
         return log_until_full(folder);
       }},
      {"small tmpfs",
       [](const fs::path& folder) {
         if (!mount_private_tmpfs(folder, "size=16k", 0)) return 77;
         return log_until_full(folder);
       }},
      {"read-only tmpfs",
       [](const fs::path& folder) {
         if (!mount_private_tmpfs(folder, "size=16k", MS_RDONLY)) return 77;
         auto clock = std::make_shared<FakeClock>();
         LogRecorder warnings;
         DiskLog log(options_in(folder, clock));
         log.on_failure(warnings.callback());
         for (int i = 0; i < 50; ++i) log.write("satır");
         log.flush();
         if (!log.failed() || warnings.lines().size() != 1) return 1;
         // The folder is the mounted tmpfs by now, and nothing may have been created in it.
         return warnings.lines()[0].starts_with("⚠️ ") && fs::is_empty(folder) ? 0 : 2;
       }},
  };
  for (const ChildDisk& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    // The mount point has to exist before the child mounts over it.
    fs::create_directories(temp / "logs");
    const int status = in_child([&] { return c.run(temp / "logs"); });
    // Leaves out this case alone; GTEST_SKIP would end the whole test.
    if (status == 77) {
      std::cout << "[ SKIPPED  ] " << c.name << ": not available here\n";
      continue;
    }
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
}  // namespace ravelin::run_control
