/*
 * Runs copy_update from an unpacked tree into an installation folder, both real, and compares the
 * files afterwards. The tests separate two kinds of failure: a file that cannot be copied is
 * reported on the stream and the copy goes on, while a folder that cannot be created throws and
 * ends it. They also fix that the installation's top-level config_adb.json survives and that times
 * and permission bits travel with each file.
 */
#include "updater/update_copy.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/updater/temp_folder.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::read_file;
using testing::TempFolder;
using testing::tree_of;
using testing::write_file;

class CopyUpdateTest : public ::testing::Test {
 protected:
  fs::path source() const { return temp_ / "unpacked"; }
  fs::path target() const { return temp_ / "install"; }

  // Returns the text copy_update reported, so an empty string means that no file failed.
  std::string copy() {
    std::ostringstream out;
    copy_update(source(), target(), out);
    return out.str();
  }

  TempFolder temp_;
};

// Whether a settings file is kept depends on its place as well as its name: the one in images_adb
// is copied. okcu.png exists only in the target, which shows that folders are merged and not
// replaced.
TEST_F(CopyUpdateTest, CopiesTheTreeKeepsTheTopLevelSettingsAndLeavesOtherFiles) {
  write_file(source() / "Ravelin.exe", "new exe");
  write_file(source() / "config_adb.json", "{\"from\": \"archive\"}");
  write_file(source() / "images_adb/config_adb.json", "nested settings");
  write_file(source() / "images_adb/askerler/barbar.png", "new png");
  // No file lies below this folder, so it arrives only if folders are created for their own sake.
  fs::create_directories(source() / "logs/empty");
  write_file(target() / "Ravelin.exe", "old exe");
  write_file(target() / "config_adb.json", "{\"user\": true}");
  write_file(target() / "images_adb/askerler/okcu.png", "user template");

  EXPECT_EQ(copy(), "");

  EXPECT_EQ(read_file(target() / "Ravelin.exe"), "new exe");
  EXPECT_EQ(read_file(target() / "config_adb.json"), "{\"user\": true}");
  EXPECT_EQ(read_file(target() / "images_adb/config_adb.json"), "nested settings");
  EXPECT_EQ(read_file(target() / "images_adb/askerler/barbar.png"), "new png");
  EXPECT_EQ(read_file(target() / "images_adb/askerler/okcu.png"), "user template");
  EXPECT_TRUE(fs::is_directory(target() / "logs/empty"));
}

// The whole name has to match, case included. Neither a different capital nor a longer name that
// begins with the preserved one is held back.
TEST_F(CopyUpdateTest, PreservedNameIsComparedExactly) {
  write_file(source() / "Config_adb.json", "a");
  write_file(source() / "config_adb.json.bak", "b");
  copy();
  EXPECT_EQ(read_file(target() / "Config_adb.json"), "a");
  EXPECT_EQ(read_file(target() / "config_adb.json.bak"), "b");
}

TEST_F(CopyUpdateTest, MissingInstallationFolderIsCreated) {
  write_file(source() / "x.dll", "x");
  copy();
  EXPECT_EQ(read_file(target() / "x.dll"), "x");
}

// Files that sort before and after the blocked one, and one in a subfolder, all have to arrive
// despite the failure.
TEST_F(CopyUpdateTest, AFailedCopyIsReportedAndTheRestStillCopied) {
  write_file(source() / "a.dll", "a");
  write_file(source() / "blocked.dll", "new");
  write_file(source() / "z.dll", "z");
  write_file(source() / "sub/later.dll", "later");
  // A folder where the file must go: fails even for root, unlike read-only bits.
  fs::create_directories(target() / "blocked.dll/inside");

  const std::string out = copy();

  // MatchesRegex has to match the complete text, so this also proves that exactly one line was
  // reported. The open parts leave room for the wording around the system's message.
  EXPECT_THAT(out,
              MatchesRegex("Kopyalama hatası \\(blocked\\.dll\\): [^\n]*Is a directory[^\n]*\n"));
  EXPECT_TRUE(fs::is_directory(target() / "blocked.dll/inside"));
  EXPECT_EQ(read_file(target() / "a.dll"), "a");
  EXPECT_EQ(read_file(target() / "z.dll"), "z");
  EXPECT_EQ(read_file(target() / "sub/later.dll"), "later");
}

// The expectations depend on the order of the copy: files directly in the root go before its
// subfolders, and sub goes before zz.
TEST_F(CopyUpdateTest, ATargetFolderThatCannotBeCreatedStopsTheCopy) {
  write_file(source() / "a.dll", "a");
  write_file(source() / "sub/x.dll", "x");
  write_file(source() / "zz/y.dll", "y");
  write_file(target() / "sub", "a file where a folder must go");

  std::ostringstream out;
  EXPECT_THROW(copy_update(source(), target(), out), fs::filesystem_error);
  // Files copied before the failure stay; later folders are not reached.
  EXPECT_EQ(read_file(target() / "a.dll"), "a");
  EXPECT_EQ(read_file(target() / "sub"), "a file where a folder must go");
  EXPECT_FALSE(fs::exists(target() / "zz"));
}

timespec at(time_t seconds, long nanoseconds) {
  timespec t{};
  t.tv_sec = seconds;
  t.tv_nsec = nanoseconds;
  return t;
}

// A failing ASSERT only leaves this helper. The calling test records the failure and carries on.
void set_times(const fs::path& file, timespec access, timespec modification) {
  const timespec both[2] = {access, modification};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), both, 0), 0);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; if the call fails,
// the zeroed status is returned. The return type needs the word struct, since the function of the
// same name hides the type.
struct stat stat_of(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  return status;
}

TEST_F(CopyUpdateTest, KeepsAccessAndModificationTimesAndPermissionBits) {
  struct Sample {
    const char* name;
    fs::perms permissions;
    timespec access;
    timespec modification;
  };
  // The access time lies before the modification time, which a read would move on.
  const Sample samples[] = {
      {"Ravelin", static_cast<fs::perms>(0755), at(1'600'000'000, 123'456'789),
       at(1'700'000'000, 987'654'321)},
      {"readonly.dll", static_cast<fs::perms>(0444), at(1'500'000'000, 0), at(1'650'000'000, 5)},
      {"sub/secret.key", static_cast<fs::perms>(0600), at(1'000'000'000, 1), at(1'000'000'001, 2)},
  };
  for (const Sample& sample : samples) {
    write_file(source() / sample.name, std::string("data of ") + sample.name);
    fs::permissions(source() / sample.name, sample.permissions, fs::perm_options::replace);
    // Times are set last, because writing the contents would move the modification time on.
    set_times(source() / sample.name, sample.access, sample.modification);
  }
  // An existing file with other bits is replaced, bits and all.
  write_file(target() / "Ravelin", "old");
  // 0600 differs from the 0755 of the source file, so keeping the old file's bits would be
  // noticed.
  fs::permissions(target() / "Ravelin", static_cast<fs::perms>(0600), fs::perm_options::replace);

  EXPECT_EQ(copy(), "");

  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const fs::path copied = target() / sample.name;
    // Before reading the contents, which may move the access time on.
    const struct stat status = stat_of(copied);
    EXPECT_EQ(read_file(copied), std::string("data of ") + sample.name);
    EXPECT_EQ(fs::status(copied).permissions(), sample.permissions);
    // Seconds and nanoseconds are compared separately. A copy that rounded to microseconds would
    // turn 123'456'789 into 123'456'000 and fail here.
    EXPECT_EQ(status.st_atim.tv_sec, sample.access.tv_sec);
    EXPECT_EQ(status.st_atim.tv_nsec, sample.access.tv_nsec);
    EXPECT_EQ(status.st_mtim.tv_sec, sample.modification.tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, sample.modification.tv_nsec);
  }
}

}  // namespace
}  // namespace ravelin_updater
