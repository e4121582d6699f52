/*
 * Builds small zip archives in a temporary folder, extracts them with extract_archive, and
 * compares the resulting file tree, contents and permissions, or the text of the ExtractionError,
 * with what is expected. One fixture supplies the archive path, the extraction folder and a
 * listing of what lies outside it; two parameterised suites derive from it, one for hostile names
 * and one for entries that must be refused. Tests for damaged archives first write a valid one and
 * then alter its bytes on disk, so that step has to come between writing and extracting.
 */
#include "updater/archive_extract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/updater/temp_folder.h"
#include "tests/updater/zip_builder.h"
#include "tests/updater/zip_bytes.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;
using testing::file_entry;
using testing::folder_entry;
using ::testing::HasSubstr;
using testing::read_file;
using testing::symlink_entry;
using testing::TempFolder;
using testing::tree_of;
using testing::write_zip;
using testing::ZipEntry;

// The extraction folder sits a few levels down, so an entry that climbs out would show up
// in the tree of the temporary folder.
class ExtractTest : public ::testing::Test {
 protected:
  fs::path archive() const { return temp_ / "update.zip"; }
  fs::path out() const { return temp_ / "a/b/out"; }

  // For archives expected to extract: an exception from either step ends the test. Tests that
  // expect a failure call write_zip and extract_archive separately.
  void extract(const std::vector<ZipEntry>& entries) {
    write_zip(archive(), entries);
    extract_archive(archive(), out());
  }
  // Everything in the temporary folder apart from the extraction folder and its contents.
  std::set<std::string> outside_of_out() const {
    std::set<std::string> outside;
    for (const std::string& path : tree_of(temp_.path())) {
      // rfind with position 0 looks only at the start of the path, so it works as a prefix test.
      // "a/b/out/" itself begins with the prefix and is left out, while "a/b/" is kept.
      if (path.rfind("a/b/out/", 0) != 0) outside.insert(path);
    }
    return outside;
  }

  TempFolder temp_;
};

struct LandingCase {
  const char* label;
  const char* stored;
  const char* landed;  // relative to the extraction folder; a folder ends with "/"
};

class HostileNames : public ExtractTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(HostileNames, LandInsideTheExtractionFolder) {
  const LandingCase& c = GetParam();
  const std::string landed = c.landed;
  // The trailing "/" of the expected path decides which kind of entry is built, so a case needs no
  // separate flag. It also means landed must not be empty, because back() needs a character.
  const bool folder = landed.back() == '/';
  extract({folder ? folder_entry(c.stored) : file_entry(c.stored, "payload")});

  // The tree lists folders as well as files, so each parent of the landing path is expected too.
  // For "a/x.dll" the loop adds "a/" and the line after it adds the file. For "empty/" the only
  // slash is the last character, so the loop adds nothing and the folder goes in once.
  std::set<std::string> expected;
  for (std::size_t slash = landed.find('/');
       slash != std::string::npos && slash + 1 < landed.size();
       slash = landed.find('/', slash + 1)) {
    expected.insert(landed.substr(0, slash + 1));
  }
  expected.insert(landed);
  // Comparing the whole tree also catches a second file or a stray folder, which looking up the
  // landing path alone would miss.
  EXPECT_EQ(tree_of(out()), expected);
  if (!folder) {
    EXPECT_EQ(read_file(out() / landed), "payload");
  }
  // "a/" and "a/b/" are the way down to the extraction folder. An entry that climbed out would add
  // a path here.
  EXPECT_EQ(outside_of_out(), (std::set<std::string>{"a/", "a/b/", "update.zip"}));
}

INSTANTIATE_TEST_SUITE_P(
    ZipSlip, HostileNames,
    ::testing::Values(LandingCase{"ParentOfTop", "../x.dll", "x.dll"},
                      LandingCase{"TwoParents", "../../x.dll", "x.dll"},
                      LandingCase{"BackslashParents", "..\\..\\x.dll", "x.dll"},
                      LandingCase{"ClimbPastSubfolder", "a/../../x.dll", "a/x.dll"},
                      LandingCase{"Absolute", "/abs/x.dll", "abs/x.dll"},
                      LandingCase{"DriveLetter", "C:\\dir\\x.dll", "dir/x.dll"},
                      LandingCase{"DriveRelative", "C:x.dll", "x.dll"},
                      LandingCase{"NetworkShare", "\\\\server\\share\\x.dll", "x.dll"},
                      LandingCase{"DevicePath", "\\\\?\\C:\\Windows\\x.dll", "Windows/x.dll"},
                      LandingCase{"WindowsRefusedCharacter", "q?.txt", "q_.txt"},
                      LandingCase{"TrailingDotsAndBlanks", "dir. \\x.dll. ", "dir/x.dll"},
                      LandingCase{"Tab", "tab\tname.txt", "tab_name.txt"},
                      // Names without the UTF-8 flag are read as CP437, control bytes as its
                      // pictures.
                      LandingCase{"ControlByteOfCp437", "bell\a.txt", "bell\u2022.txt"},
                      LandingCase{"Cp437Letters", "k\x81t\x81phane.txt", "k\u00fct\u00fcphane.txt"},
                      LandingCase{"FolderClimbingOut", "../../up/", "up/"},
                      LandingCase{"FolderWithDrive", "C:\\empty\\", "empty/"}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

TEST_F(ExtractTest, NestedFilesAndEmptyFoldersAreWrittenWithTheirContents) {
  // No entry exists for "images_adb/askerler/", so that folder has to be created on behalf of the
  // file in it.
  extract({folder_entry("images_adb/"), file_entry("images_adb/askerler/barbar.png", "png"),
           folder_entry("empty/"), file_entry("Ravelin.exe", std::string(200000, 'R'))});
  EXPECT_EQ(tree_of(out()),
            (std::set<std::string>{"images_adb/", "images_adb/askerler/",
                                   "images_adb/askerler/barbar.png", "empty/", "Ravelin.exe"}));
  EXPECT_EQ(read_file(out() / "Ravelin.exe"), std::string(200000, 'R'));
  EXPECT_EQ(read_file(out() / "images_adb/askerler/barbar.png"), "png");
}

TEST_F(ExtractTest, SymbolicLinksAreSkipped) {
  // The links come before the ordinary file, so the test also shows that skipping them does not
  // end the extraction.
  extract({symlink_entry("passwd", "/etc/passwd"), symlink_entry("up", "../.."),
           file_entry("kept.txt", "kept")});
  EXPECT_EQ(tree_of(out()), (std::set<std::string>{"kept.txt"}));
}

TEST_F(ExtractTest, UnixPermissionBitsOfTheArchiveAreApplied) {
  ZipEntry program = file_entry("Ravelin", "#!/bin/sh\n");
  // The mode includes the file type: 0100000 marks a regular file and 0755 holds the permissions.
  program.unix_mode = 0100755;
  ZipEntry setuid = file_entry("setuid", "x");
  // 04000 is the set-user-ID bit on top of 0700. permissions() reports that bit as well, so the
  // comparison with 0700 below fails if it is carried over.
  setuid.unix_mode = 0104700;
  extract({program, setuid, file_entry("plain.txt", "x")});
  EXPECT_EQ(fs::status(out() / "Ravelin").permissions(), static_cast<fs::perms>(0755));
  // Only the rwx bits travel, and the owner may always read and write.
  EXPECT_EQ(fs::status(out() / "setuid").permissions(), static_cast<fs::perms>(0700));
}

TEST_F(ExtractTest, NamesThatCollideAfterCleaningLeaveTheLaterEntry) {
  // Both pairs meet after cleaning: "a\x" becomes "a/x", and "b/y." loses its dot. The second of
  // each pair overwrites the first, and neither counts as an error.
  extract({file_entry("a/x", "first"), file_entry("a\\x", "second"), file_entry("b/y.", "third"),
           file_entry("b/y", "fourth")});
  EXPECT_EQ(tree_of(out()), (std::set<std::string>{"a/", "a/x", "b/", "b/y"}));
  EXPECT_EQ(read_file(out() / "a/x"), "second");
  EXPECT_EQ(read_file(out() / "b/y"), "fourth");
}

TEST_F(ExtractTest, FolderEntriesThatCleanToNothingAreTheFolderItself) {
  // These names clean to an empty path, which is acceptable for a folder because the extraction
  // folder already stands for it. A file with such a name is an error, as the FileNamedParent case
  // shows.
  extract({folder_entry("/"), folder_entry("C:\\"), folder_entry("./"), folder_entry("../"),
           file_entry("x", "x")});
  EXPECT_EQ(tree_of(out()), (std::set<std::string>{"x"}));
}

struct FailureCase {
  const char* label;
  std::vector<ZipEntry> entries;
  // A part of the message is enough to match. Most cases include the entry name in quotes, so the
  // error must also say which entry caused it.
  const char* message_part;
};

class ExtractFailure : public ExtractTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExtractFailure, StopsWithAClearError) {
  // Writing stays outside the try block, so a problem while building the archive is not taken for
  // the expected extraction error.
  write_zip(archive(), GetParam().entries);
  try {
    extract_archive(archive(), out());
    FAIL() << "extraction succeeded";
  } catch (const ExtractionError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message_part));
  }
  // The boundary holds after a failure too. What was already written inside the extraction folder
  // is not checked, so entries before the failing one may remain there.
  EXPECT_EQ(outside_of_out(), (std::set<std::string>{"a/", "a/b/", "update.zip"}));
}

// Takes the entry by value, so it can wrap a freshly built one inside the case list without
// changing anything else.
ZipEntry encrypted(ZipEntry entry) {
  entry.password = "secret";
  return entry;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExtractFailure,
    ::testing::Values(
        FailureCase{"FileNamedParent", {file_entry("..", "x")}, "'..': the name leaves no file"},
        FailureCase{"FileNamedDrive", {file_entry("C:", "x")}, "'C:': the name leaves no file"},
        FailureCase{"FileWhereFolderWas",
                    {folder_entry("a/"), file_entry("a", "x")},
                    "'a': a folder stands where the file must go"},
        FailureCase{"FileAfterSameNamedFolderViaChild",
                    {file_entry("a/x", "x"), file_entry("a", "y")},
                    "'a': a folder stands where the file must go"},
        FailureCase{"FolderWhereFileWas", {file_entry("a", "x"), file_entry("a/x", "y")}, "'a/x':"},
        FailureCase{"FolderEntryOverFile", {file_entry("a", "x"), folder_entry("a/")}, "'a/':"},
        FailureCase{"Encrypted",
                    {file_entry("ok.txt", "ok"), encrypted(file_entry("secret.dll", "data"))},
                    "'secret.dll': the entry is encrypted"}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

TEST_F(ExtractTest, MissingOrNonZipArchiveFails) {
  // Nothing has been written yet, so this call meets a missing file; the next one meets a file
  // that exists but is no zip.
  EXPECT_THROW(extract_archive(archive(), out()), ExtractionError);
  testing::write_file(archive(), "this is not a zip archive at all");
  try {
    extract_archive(archive(), out());
    FAIL() << "extraction succeeded";
  } catch (const ExtractionError& error) {
    EXPECT_THAT(error.what(), HasSubstr("cannot open archive"));
  }
}

TEST_F(ExtractTest, TruncatedArchiveFails) {
  write_zip(archive(), {file_entry("x.dll", std::string(5000, 'x'))});
  const std::string bytes = testing::read_bytes(archive());
  // A zip keeps its directory at the end, so cutting off the second half removes what is needed to
  // find the entries.
  testing::write_bytes(archive(), bytes.substr(0, bytes.size() / 2));
  EXPECT_THROW(extract_archive(archive(), out()), ExtractionError);
}

TEST_F(ExtractTest, DamagedDataFailsOnItsChecksum) {
  ZipEntry entry = file_entry("x.dll", "HELLO-UPDATE-PAYLOAD-0123456789");
  // Storing without compression leaves the payload readable in the archive, so damage_bytes_of can
  // find it by its text. The damage then shows up as a checksum error for the entry and not as a
  // broken compressed stream.
  entry.stored = true;
  write_zip(archive(), {entry});
  testing::damage_bytes_of(archive(), "HELLO-UPDATE-PAYLOAD");
  try {
    extract_archive(archive(), out());
    FAIL() << "extraction succeeded";
  } catch (const ExtractionError& error) {
    EXPECT_THAT(error.what(), HasSubstr("'x.dll'"));
    EXPECT_THAT(error.what(), HasSubstr("CRC"));
  }
}

// A deflated entry whose headers claim another size than the data inflates to.
TEST_F(ExtractTest, DataLongerOrShorterThanDeclaredFails) {
  // The entry really inflates to 100000 bytes. Declaring 99999 tests the edge, where one single
  // byte is too many, and 200000 tests data that ends early.
  const std::string data(100000, 'z');
  struct Case {
    std::uint32_t declared;
    const char* message_part;
  };
  for (const Case& c : {Case{1000, "holds more data than it declares"},
                        Case{99999, "holds more data than it declares"},
                        Case{200000, "holds less data than it declares"}}) {
    SCOPED_TRACE(c.declared);
    write_zip(archive(), {file_entry("x.dll", data)});
    // Changes the declared size in the finished archive and leaves the data alone, so the two
    // disagree.
    testing::set_declared_size(archive(), c.declared);
    try {
      extract_archive(archive(), out());
      ADD_FAILURE() << "extraction succeeded";
    } catch (const ExtractionError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message_part));
    }
    // Never more written than declared.
    EXPECT_LE(fs::file_size(out() / "x.dll"), c.declared);
    // The size check above reads the partial x.dll that the failed run left behind. Clearing the
    // folder makes sure the next case measures its own file and not this one.
    fs::remove_all(out());
  }
}

}  // namespace
}  // namespace ravelin_updater
