// The built RavelinUpdater program, run as Ravelin runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/updater/temp_folder.h"
#include "tests/updater/zip_builder.h"
#include "tests/updater/zip_bytes.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;
using testing::file_entry;
using testing::folder_entry;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using testing::write_zip;

// status stays -1 if the command did not exit normally, a value no real exit code (0 to 255) can
// take.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Paths here come from mkdtemp and the test itself: no quotes inside.
Outcome run_updater_binary(const TempFolder& temp, const std::vector<std::string>& arguments) {
  // The single quotes make the shell take each path as one word, which "Ravelin Kurulum" with its
  // space needs.
  std::string command = std::string("'") + RAVELIN_UPDATER_EXE + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  const fs::path out = temp / "updater.out";
  const fs::path err = temp / "updater.err";
  // The output files lie in the root of the temporary folder, outside the installation, so they do
  // not mix with the installed files. Input comes from /dev/null, so the program cannot wait for
  // the terminal.
  command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  // std::system returns a wait status and not the exit code, so the code may be taken out only
  // after WIFEXITED has confirmed a normal exit.
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = read_file(out);
  outcome.err = read_file(err);
  return outcome;
}

// Polls for up to ten seconds, because the started program runs on its own and may finish its work
// after the updater has exited. The last check decides, so a file that appears during the final
// sleep still counts.
bool eventually_exists(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(file);
}

TEST(RavelinUpdaterProgram, WithOneArgumentPrintsUsageAndExitsOne) {
  TempFolder temp;
  write_zip(temp / "_ravelin_update.zip", {file_entry("x.dll", "x")});
  const std::string before = testing::read_bytes(temp / "_ravelin_update.zip");

  const Outcome outcome = run_updater_binary(temp, {(temp / "_ravelin_update.zip").string()});

  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "Kullanım: RavelinUpdater.exe <zip_yolu> <kurulum_klasoru>\n");
  EXPECT_EQ(testing::read_bytes(temp / "_ravelin_update.zip"), before);
}

TEST(RavelinUpdaterProgram, InstallsARealArchiveAndStartsTheNewRavelin) {
  TempFolder temp;
  const fs::path install = temp / "Ravelin Kurulum";
  const fs::path archive = install / "_ravelin_update.zip";
  const fs::path record = temp / "started.txt";
  // If this old script were started instead of the new one, the record would read "old version"
  // and the final comparison would fail.
  write_file(install / "Ravelin", "#!/bin/sh\necho old version > '" + record.string() + "'\n");
  write_file(install / "config_adb.json", "{\"user\": true}");
  // The new Ravelin records where and how it was started; written whole, then renamed.
  testing::ZipEntry new_ravelin = file_entry(
      "Ravelin", "#!/bin/sh\n{ pwd; echo \"$#\"; } > '" + record.string() + ".tmp'\nmv '" +
                     record.string() + ".tmp' '" + record.string() + "'\n");
  // A regular file with rwxr-xr-x. The execute bits have to survive unpacking and copying, or the
  // installed script could not be started.
  new_ravelin.unix_mode = 0100755;
  // The entry beginning with "../" has to land inside the installation folder, as
  // images_adb/askerler/barbar.png.
  write_zip(archive, {new_ravelin, file_entry("config_adb.json", "{}"),
                      file_entry("../images_adb/askerler/barbar.png", "png"),
                      folder_entry("images_adb/kahramanlar/")});

  const Outcome outcome = run_updater_binary(temp, {archive.string(), install.string()});

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(read_file(install / "config_adb.json"), "{\"user\": true}");
  EXPECT_EQ(read_file(install / "images_adb/askerler/barbar.png"), "png");
  EXPECT_TRUE(fs::is_directory(install / "images_adb/kahramanlar"));
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_FALSE(fs::exists(install / "_ravelin_update.zip_extracted"));
  // The record must exist before it is read, so the test stops here if the new program never ran.
  ASSERT_TRUE(eventually_exists(record));
  // The first line is the working folder printed by pwd and the second the argument count: Ravelin
  // is started in its own folder with no arguments.
  EXPECT_EQ(read_file(record), install.string() + "\n0\n");
}

}  // namespace
}  // namespace ravelin_updater
