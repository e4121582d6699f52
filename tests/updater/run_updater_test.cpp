/*
 * Runs run_updater end to end on real archives and folders under a temporary directory, while
 * process queries, sleeps and program starts go to a fake that records them. A typical test fills
 * the installation folder, writes an archive into it, calls run and then compares the exit status,
 * the captured output, the folder tree and the fake's records. Scripted answers must be set before
 * run, because the wait for the old process happens inside it. An unusable archive or target
 * folder gives a non-zero status and no restart, while a failed file copy or failed restart is
 * only reported.
 */
#include "updater/updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/updater/fake_system.h"
#include "tests/updater/temp_folder.h"
#include "tests/updater/zip_builder.h"
#include "tests/updater/zip_bytes.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using testing::file_entry;
using testing::folder_entry;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::read_file;
using testing::TempFolder;
using testing::tree_of;
using testing::write_file;
using testing::write_zip;

// The archive and the folder it is unpacked to both lie inside install(), so a tree listing of the
// installation also reveals leftovers of either. GoogleTest builds a new fixture for each test, so
// no files or recorded calls carry over.
class RunUpdaterTest : public ::testing::Test {
 protected:
  // Non-ASCII folder names: the arguments are UTF-8 text.
  fs::path install() const { return temp_ / "Kurulum Klasörü"; }
  fs::path archive() const { return install() / "_ravelin_update.zip"; }
  // Must agree with extraction_folder_for. If the two drifted apart, expect_cleaned_up would look
  // for a path the updater does not use and pass without checking anything.
  fs::path extracted() const { return install() / "_ravelin_update.zip_extracted"; }
  fs::path main_executable() const { return install() / "Ravelin"; }

  // The arguments leave out the program name: the first is the archive, the second the
  // installation folder. Each call overwrites out and err, so after two calls only the output of
  // the later one can be checked.
  int run(std::vector<std::string> arguments) {
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    const int status = run_updater(arguments, fake_.system(), out_stream, err_stream);
    out = out_stream.str();
    err = err_stream.str();
    return status;
  }
  int run() { return run({archive().string(), install().string()}); }

  // Holds after failed installs as well as successful ones. The usage error is the exception,
  // since there the archive has to stay.
  void expect_cleaned_up() const {
    EXPECT_FALSE(fs::exists(archive()));
    EXPECT_FALSE(fs::exists(extracted()));
  }

  TempFolder temp_;
  testing::FakeSystem fake_;
  std::string out;
  std::string err;
};

TEST_F(RunUpdaterTest, FewerThanTwoArgumentsPrintUsageAndTouchNothing) {
  write_zip(archive(), {file_entry("x.dll", "x")});
  // Compared byte for byte after each run, so rewriting the archive would be noticed as well as
  // deleting it.
  const std::string archive_bytes = testing::read_bytes(archive());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{archive().string()}}) {
    SCOPED_TRACE(arguments.size());
    EXPECT_EQ(run(arguments), 1);
    EXPECT_EQ(out, "Kullanım: RavelinUpdater.exe <zip_yolu> <kurulum_klasoru>\n");
    EXPECT_EQ(testing::read_bytes(archive()), archive_bytes);
  }
  // Neither an extraction folder nor an installed x.dll may appear beside the archive.
  EXPECT_EQ(tree_of(install()), (std::set<std::string>{"_ravelin_update.zip"}));
  EXPECT_THAT(fake_.queried_names, IsEmpty());
  EXPECT_THAT(fake_.sleeps, IsEmpty());
  EXPECT_THAT(fake_.starts, IsEmpty());
}

// The archive holds config_adb.json twice. The top-level one must not replace the user's settings,
// while the one in images_adb is copied like any other file. user_notes.txt is not in the archive
// and has to survive.
TEST_F(RunUpdaterTest, InstallsTheArchiveCleansUpAndStartsRavelinInItsFolder) {
  write_file(install() / "Ravelin", "old");
  write_file(install() / "config_adb.json", "{\"user\": 1}");
  write_file(install() / "user_notes.txt", "mine");
  write_zip(
      archive(),
      {file_entry("Ravelin", "new"), file_entry("config_adb.json", "{}"),
       folder_entry("images_adb/"), file_entry("images_adb/askerler/barbar.png", "png"),
       file_entry("images_adb/config_adb.json", "nested"), folder_entry("images_adb/buyuler/")});
  // Two "running" answers lead to three queries: look, sleep 500 ms, look, sleep 500 ms, look and
  // find it gone.
  fake_.process_answers = {true, true};  // Ravelin still there at the first two looks

  // Arguments after the second are accepted and have no effect.
  EXPECT_EQ(run({archive().string(), install().string(), "ignored", "too"}), 0);

  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_EQ(tree_of(install()),
            (std::set<std::string>{"Ravelin", "config_adb.json", "user_notes.txt", "images_adb/",
                                   "images_adb/askerler/", "images_adb/askerler/barbar.png",
                                   "images_adb/config_adb.json", "images_adb/buyuler/"}));
  EXPECT_EQ(read_file(install() / "Ravelin"), "new");
  EXPECT_EQ(read_file(install() / "config_adb.json"), "{\"user\": 1}");
  EXPECT_EQ(read_file(install() / "images_adb/config_adb.json"), "nested");
  EXPECT_EQ(read_file(install() / "user_notes.txt"), "mine");
  expect_cleaned_up();
  EXPECT_THAT(fake_.queried_names, ElementsAre("Ravelin", "Ravelin", "Ravelin"));
  // Two polls, then the one-second pause before anything is touched.
  EXPECT_THAT(fake_.sleeps, ElementsAre(milliseconds(500), milliseconds(500), milliseconds(1000)));
  // Has to be an ASSERT: the next lines index starts[0], which does not exist if nothing was
  // started.
  ASSERT_EQ(fake_.starts.size(), 1u);
  EXPECT_EQ(fake_.starts[0].program, main_executable());
  EXPECT_EQ(fake_.starts[0].working_folder, install());
}

TEST_F(RunUpdaterTest, RavelinStillRunningAtTheDeadlineDoesNotStopTheInstall) {
  write_zip(archive(), {file_entry("x.dll", "x")});
  // With no scripted answers before it, this one is given at every look, so the process never
  // seems to end.
  fake_.then_answer = true;
  EXPECT_EQ(run(), 0);
  // 15000 ms of polling up to the wait limit plus the 1000 ms pause before installing.
  EXPECT_EQ(fake_.elapsed, milliseconds(16000));
  EXPECT_EQ(read_file(install() / "x.dll"), "x");
  EXPECT_EQ(fake_.starts.size(), 1u);
}

TEST_F(RunUpdaterTest, StaleExtractionFolderIsRemovedFirst) {
  // old_only.dll is not in the archive, so it could reach the installation only from the leftover
  // folder. x.dll is in both places and shows which content wins.
  write_file(extracted() / "old_only.dll", "stale");
  write_file(extracted() / "x.dll", "stale");
  write_zip(archive(), {file_entry("x.dll", "fresh")});

  EXPECT_EQ(run(), 0);

  EXPECT_FALSE(fs::exists(install() / "old_only.dll"));
  EXPECT_EQ(read_file(install() / "x.dll"), "fresh");
  expect_cleaned_up();
}

// Parent steps, a leading slash and a drive prefix are dropped and backslashes act as separators,
// so "C:\Windows\system.dll" ends up as Windows/system.dll below the installation folder.
TEST_F(RunUpdaterTest, HostileNamesAreInstalledInsideTheInstallationFolder) {
  write_zip(archive(), {file_entry("../escaped.dll", "a"), file_entry("/abs.dll", "b"),
                        file_entry("C:\\Windows\\system.dll", "c")});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file(install() / "escaped.dll"), "a");
  EXPECT_EQ(read_file(install() / "abs.dll"), "b");
  EXPECT_EQ(read_file(install() / "Windows/system.dll"), "c");
  // Lists from the temporary root, one level above the installation, so a file written through
  // ".." would show up as an extra entry.
  EXPECT_EQ(tree_of(temp_.path()),
            (std::set<std::string>{"Kurulum Klasörü/", "Kurulum Klasörü/escaped.dll",
                                   "Kurulum Klasörü/abs.dll", "Kurulum Klasörü/Windows/",
                                   "Kurulum Klasörü/Windows/system.dll"}));
}

// make gets the archive path and leaves there whatever the case needs, which may be nothing at
// all. message_part only has to occur somewhere in err. label becomes part of the test name, so it
// must be made of letters and digits.
struct BrokenArchiveCase {
  const char* label;
  std::function<void(const fs::path&)> make;
  const char* message_part;
};

// Adds the parameter through WithParamInterface because RunUpdaterTest already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class BrokenArchive : public RunUpdaterTest,
                      public ::testing::WithParamInterface<BrokenArchiveCase> {};

// These cases fail while the archive is opened or unpacked, before the first file is copied. That
// is why the old Ravelin must be intact and alone in the folder afterwards.
TEST_P(BrokenArchive, NothingCopiedCleanedUpNotStartedNonZeroExit) {
  write_file(install() / "Ravelin", "old");
  GetParam().make(archive());

  const int status = run();

  EXPECT_NE(status, 0);
  EXPECT_THAT(err, HasSubstr(GetParam().message_part));
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(out, "");
  EXPECT_EQ(tree_of(install()), (std::set<std::string>{"Ravelin"}));
  EXPECT_EQ(read_file(install() / "Ravelin"), "old");
  expect_cleaned_up();
  EXPECT_THAT(fake_.starts, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenArchive,
    ::testing::Values(BrokenArchiveCase{"Missing", [](const fs::path&) {}, "cannot open archive"},
                      BrokenArchiveCase{"NotAZip",
                                        [](const fs::path& a) { write_file(a, "plain text"); },
                                        "cannot open archive"},
                      BrokenArchiveCase{"DamagedSecondEntry",
                                        [](const fs::path& a) {
                                          // The entry is stored uncompressed so that
                                          // damage_bytes_of can find its text in the file. a.dll
                                          // comes first and is intact, so the case also shows that
                                          // an entry unpacked before the failure is not installed.
                                          testing::ZipEntry bad =
                                              file_entry("b.dll", "DAMAGE-ME-PLEASE-0123");
                                          bad.stored = true;
                                          write_zip(a, {file_entry("a.dll", "good"), bad});
                                          testing::damage_bytes_of(a, "DAMAGE-ME-PLEASE");
                                        },
                                        "'b.dll'"},
                      BrokenArchiveCase{"EncryptedEntry",
                                        [](const fs::path& a) {
                                          testing::ZipEntry secret = file_entry("a.dll", "secret");
                                          secret.password = "pw";
                                          write_zip(a, {secret});
                                        },
                                        "encrypted"}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

// Unlike a broken archive, this failure comes up during copying. The new Ravelin is already in
// place by then and is not rolled back, but it is not started either.
TEST_F(RunUpdaterTest, TargetFolderThatCannotBeCreatedFailsAfterEarlierCopies) {
  write_file(install() / "images_adb", "a file in the way");
  write_zip(archive(), {file_entry("Ravelin", "new"), file_entry("images_adb/x.png", "png")});

  EXPECT_NE(run(), 0);

  EXPECT_THAT(err, HasSubstr("images_adb"));
  EXPECT_EQ(read_file(install() / "Ravelin"), "new");
  EXPECT_EQ(read_file(install() / "images_adb"), "a file in the way");
  expect_cleaned_up();
  EXPECT_THAT(fake_.starts, IsEmpty());
}

TEST_F(RunUpdaterTest, AFailedCopyIsReportedAndRavelinStillStarted) {
  // A folder with the name of the file to install makes that one copy fail.
  fs::create_directories(install() / "locked.dll");
  write_zip(archive(), {file_entry("locked.dll", "x"), file_entry("other.dll", "y")});

  EXPECT_EQ(run(), 0);

  // Only the start is fixed, because the rest is the error text of the failed copy.
  EXPECT_THAT(out, ::testing::StartsWith("Kopyalama hatası (locked.dll): "));
  EXPECT_EQ(read_file(install() / "other.dll"), "y");
  expect_cleaned_up();
  EXPECT_EQ(fake_.starts.size(), 1u);
}

// The files are installed by the time the restart is tried, so the status stays 0 and the message
// goes to out rather than err.
TEST_F(RunUpdaterTest, ARestartThatFailsIsReportedWithExitZero) {
  write_zip(archive(), {file_entry("x.dll", "x")});
  fake_.start_error = "no such program";

  EXPECT_EQ(run(), 0);

  EXPECT_EQ(out, "Yeniden başlatma hatası: no such program\n");
  EXPECT_EQ(read_file(install() / "x.dll"), "x");
  expect_cleaned_up();
}

// The suffix is appended to the whole path and does not replace the extension, so a name without
// one, such as "update", works the same way.
TEST(ExtractionFolder, IsTheArchivePathWithASuffix) {
  EXPECT_EQ(extraction_folder_for("/opt/r/_ravelin_update.zip"),
            fs::path("/opt/r/_ravelin_update.zip_extracted"));
  EXPECT_EQ(extraction_folder_for("update"), fs::path("update_extracted"));
}

}  // namespace
}  // namespace ravelin_updater
