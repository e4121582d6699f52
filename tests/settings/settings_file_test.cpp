// Reading and writing the settings file as a whole, failures included.
#include "gui_adb/settings/settings_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace ravelin::settings {
namespace {

using ravelin::testing::read_file;
using ravelin::testing::TempFolder;
using ravelin::testing::write_file;

// Counts direct entries only, without descending into subfolders. The write tests use it to detect
// a leftover temporary file: 1 means that only the target is there.
std::size_t entries_in(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// Returns the bare problem text for comparison and checks on the way that the full message also
// names the path. The text returned on success contains none of the expected fragments, so a file
// that is wrongly accepted fails the caller's check.
std::string problem_reading(const std::filesystem::path& path) {
  try {
    read_settings_object(path);
  } catch (const SettingsFileError& error) {
    EXPECT_NE(std::string(error.what()).find(path_text(path)), std::string::npos)
        << "the message names the file: " << error.what();
    return error.problem();
  }
  return "(read without error)";
}

TEST(ReadSettingsObject, MissingFileIsNoObjectAndNoError) {
  TempFolder folder;
  EXPECT_FALSE(read_settings_object(config_path_in(folder.path())));
}

TEST(ReadSettingsObject, ReadsUtf8WithOrWithoutByteOrderMark) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  // The three bytes EF BB BF are the UTF-8 byte order mark. The brace can follow directly because
  // it is not a hex digit and so ends the last escape.
  write_file(path, "\xEF\xBB\xBF{\"serial\": \"ş\"}");
  EXPECT_EQ(read_settings_object(path)->at("serial"), "ş");
  write_file(path, "{\"serial\": \"ş\"}");
  EXPECT_EQ(read_settings_object(path)->at("serial"), "ş");
}

TEST(ReadSettingsObject, UnusableFilesAreReportedWithTheirProblem) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());

  // The text ends after a comma with the object still open, so this is a syntax error.
  write_file(path, "{\"serial\": \"127.0.0.1:5555\",\n");
  EXPECT_NE(problem_reading(path).find("JSON"), std::string::npos);

  // This is valid JSON, but its top level is an array, so the complaint is about the kind of value
  // and not the syntax.
  write_file(path, "[[100, 200]]");
  EXPECT_NE(problem_reading(path).find("nesnesi"), std::string::npos);

  // An empty file is an error, unlike a missing one, which simply gives no object.
  write_file(path, "");
  EXPECT_NE(problem_reading(path).find("JSON"), std::string::npos);

  // The byte FE cannot occur in UTF-8. Twelve characters come before it, from the opening brace to
  // the quote that starts the value, hence column 13.
  write_file(path, "{\"serial\": \"\xfe\"}");  // written in a legacy code page
  EXPECT_EQ(problem_reading(path), "UTF-8 olmayan bir bayt var (satır 1, sütun 13)");

  std::filesystem::remove(path);
  // The path now exists but is a folder. The file has to be removed first, since a folder cannot
  // be created over it.
  std::filesystem::create_directory(path);
  EXPECT_NE(problem_reading(path).find("dosya değil"), std::string::npos);
}

TEST(WriteSettingsFile, WritesThroughATemporaryFileAndLeavesNothingBehind) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  write_file(path, "old");
  // With the line end given explicitly the result is the same on each platform: four spaces per
  // level, every array element on its own line and no line end after the last brace.
  write_settings_file(path, Json{{"a", Json::array({1, 2})}}, "\r\n");
  EXPECT_EQ(read_file(path), "{\r\n    \"a\": [\r\n        1,\r\n        2\r\n    ]\r\n}");
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(WriteSettingsFile, UsesThePlatformsLineEndByDefault) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  write_settings_file(path, Json{{"a", 1}});
  EXPECT_EQ(read_file(path),
            "{" + std::string(TEXT_LINE_END) + "    \"a\": 1" + std::string(TEXT_LINE_END) + "}");
}

TEST(WriteSettingsFile, FailedRenameKeepsWhatIsThereAndRemovesTheTemporaryFile) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  // A file cannot be renamed over a folder, so the write gets as far as its last step and fails
  // there. The count of 1 at the end is this folder itself; "inside" lies one level deeper and is
  // not counted.
  std::filesystem::create_directory(path);
  write_file(path / "inside", "x");
  EXPECT_THROW(write_settings_file(path, Json{{"a", 1}}), SettingsFileError);
  EXPECT_EQ(read_file(path / "inside"), "x");
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(WriteSettingsFile, MissingFolderIsAnErrorAndCreatesNothing) {
  TempFolder folder;
  // The parent folder "gone" is never made. The count of 0 shows that the writer neither creates
  // it nor drops a temporary file beside it.
  const auto path = config_path_in(folder.path() / "gone");
  EXPECT_THROW(write_settings_file(path, Json{{"a", 1}}), SettingsFileError);
  EXPECT_EQ(entries_in(folder.path()), 0u);
}

TEST(WriteSettingsFile, WriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  const std::string old_bytes = "{\n    \"deploy_points\": [[1, 2]]\n}";
  write_file(path, old_bytes);

  // The filler alone is 100000 bytes, far beyond the 4096-byte limit set below, so the write
  // cannot finish.
  Json large = Json::object();
  large["filler"] = std::string(100000, 'x');

  // A file size limit in a child process stands for a full disk: writes past it fail.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Once it is ignored,
    // the write call returns an error instead, and the writer can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 4096 bytes. A lowered hard limit cannot be raised again without
    // privileges, so it must be set in the child and not in the test process.
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      write_settings_file(path, large);
    } catch (const SettingsFileError&) {
      // _exit leaves at once, without running destructors or exit handlers that belong to the
      // parent's test run. Status 0 means the expected error was thrown, 1 that the write seemed
      // to succeed.
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status has a meaning only if the child ended by itself, so death by a signal stops
  // the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write is reported";
  EXPECT_EQ(read_file(path), old_bytes);
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(WriteSettingsFile, ValueThatCannotBeWrittenLeavesTheFileAlone) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  write_file(path, "{}");
  // A lone FF byte is not valid UTF-8, so the value cannot be turned into JSON text. The old "{}"
  // must survive that failure.
  EXPECT_THROW(write_settings_file(path, Json{{"s", "\xff"}}), SettingsFileError);
  EXPECT_EQ(read_file(path), "{}");
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

}  // namespace
}  // namespace ravelin::settings
