// The release tool: its archive, signature and record, taken by the update check as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gui_adb/update/archive_signature.h"
#include "tests/support/child_process.h"
#include "tests/update/update_check_fixture.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using ravelin::testing::ProcessResult;
using ravelin::testing::run_process;
using testing::read_file;
using testing::write_file;

// Builds a small install tree in the temporary folder and runs the release tool on it. The tool
// writes into `www`, so a release lands where url() points and the update check can take it with
// no copying in between.
class MakeReleaseTest : public testing::UpdateCheckFixture {
 protected:
  void SetUp() override {
    UpdateCheckFixture::SetUp();
    write_file(tree / "Ravelin", "new program");
    write_file(tree / "RavelinUpdater", "new updater");
    write_file(tree / "images_adb" / "askerler" / "barbar.png", "png");
    // Holds no file, so it reaches the archive only if the tool gives folders an entry of their
    // own.
    fs::create_directories(tree / "images_adb" / "buyuler");
    // A config_adb.json and a logs folder deeper in the tree are shipped; the tool refuses these
    // names at the top of the tree, as the rejection cases show.
    write_file(tree / "docs" / "config_adb.json", "an example, not the user's file");
    write_file(tree / "docs" / "logs" / "example.log", "an example, not the user's logs");
    fs::create_directories(tree / "logs");  // as installed: empty, never shipped
  }

  // Hands back the exit code without checking it, because a refusal is an expected result for some
  // callers. Stderr is merged into `out`, so the reason for a refusal can be searched for there.
  ProcessResult make_release(const std::vector<std::string>& extra) {
    std::vector<std::string> command = {
        "/usr/bin/env", "PATH=/usr/bin:/bin:" + std::string(getenv("PATH")), RAVELIN_MAKE_RELEASE};
    command.insert(command.end(), extra.begin(), extra.end());
    return run_process(command, ravelin::testing::RunOptions().merging_err());
  }

  // Options and values alternate, which `with` in the rejection test relies on to find a value by
  // its option. There is no --public-key here; a test that wants the signature checked against a
  // key adds it.
  std::vector<std::string> standard_arguments(const std::string& version) {
    return {"--version",      version,
            "--install-tree", tree.string(),
            "--secret-key",   keys.secret_file.string(),
            "--download-url", url("_ravelin_update.zip"),
            "--out",          www.string()};
  }

  // The archive's entry names, as Python's zipfile reads them.
  std::set<std::string> entries(const fs::path& zip) {
    const std::string listing = ravelin::testing::run_checked(
        {RAVELIN_PYTHON3, "-c",
         "import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)",
         zip.string()},
        ravelin::testing::RunOptions().merging_err());
    // A set, so the order of the entries in the archive does not matter to the comparisons. Folder
    // names end in a slash.
    std::set<std::string> names;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) names.insert(line);
    return names;
  }

  // Lies under `temp`, a member of a base class and therefore constructed before this one.
  fs::path tree = temp / "install";
};

// Follows one release all the way: the archive's entries, the record, the signed comment, and then
// a run of the update check that downloads it and hands it to the updater.
TEST_F(MakeReleaseTest, ItsReleaseIsOfferedVerifiedAndHandedOver) {
  const ProcessResult made = make_release([&] {
    auto args = standard_arguments("1.2.0");
    // With --public-key the tool tests its signature against that key and refuses a foreign one;
    // here the two belong together, so the run must succeed.
    args.insert(args.end(), {"--public-key", keys.public_file.string()});
    return args;
  }());
  ASSERT_EQ(made.exit_code, 0) << made.out;

  const fs::path zip = www / "_ravelin_update.zip";
  // The empty logs folder at the top is missing from this list, while the equally empty
  // images_adb/buyuler/ is in it.
  EXPECT_EQ(entries(zip), (std::set<std::string>{
                              "Ravelin", "RavelinUpdater", "images_adb/", "images_adb/askerler/",
                              "images_adb/askerler/barbar.png", "images_adb/buyuler/", "docs/",
                              "docs/config_adb.json", "docs/logs/", "docs/logs/example.log"}));

  const auto record = nlohmann::json::parse(read_file(www / "version"));
  EXPECT_EQ(record["version"], "1.2.0");
  EXPECT_EQ(record["download_url"], url("_ravelin_update.zip"));
  // The record holds the whole text of the signature file, line ends included, not its name or
  // address.
  EXPECT_EQ(record["minisig"], read_file(www / "_ravelin_update.zip.minisig"));
  // The signed size is the archive's, so the download can stop at it.
  const MinisignSignature signature =
      parse_minisign_signature(record["minisig"].get<std::string>());
  EXPECT_EQ(signed_size(signature.trusted_comment), fs::file_size(zip));
  EXPECT_EQ(signed_version(signature.trusted_comment), "1.2.0");

  EXPECT_TRUE(run_check());
  std::vector<std::string> expected = downloaded("1.2.0", fs::file_size(zip), fs::file_size(zip));
  // The events are compared as an ordered list, so launching before closing fails just as a
  // missing step does.
  expected.insert(expected.end(), {"close", "launch"});
  EXPECT_EQ(events, expected);
  EXPECT_EQ(read_file(archive), read_file(zip));
  EXPECT_EQ(updater_run().size(), 3u);
}

TEST_F(MakeReleaseTest, ARepeatedReleaseReplacesTheArchiveInsteadOfAddingToIt) {
  ASSERT_EQ(make_release(standard_arguments("1.2.0")).exit_code, 0);
  // Makes leftovers visible: a tool that added to the existing zip would still list the
  // images_adb/ entries after the second run.
  fs::remove_all(tree / "images_adb");
  const ProcessResult again = make_release(standard_arguments("1.2.1"));
  ASSERT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(entries(www / "_ravelin_update.zip"),
            (std::set<std::string>{"Ravelin", "RavelinUpdater", "docs/", "docs/config_adb.json",
                                   "docs/logs/", "docs/logs/example.log"}));
  EXPECT_TRUE(run_check());
  // The question names 1.2.1, so the record was replaced together with the archive.
  EXPECT_EQ(events[1], question("1.2.1"));
}

// A good 1.1.0 release is made first and the bytes of its three files are remembered. Each refused
// run must leave them exactly as they were, so the tool has to find the fault before it touches
// its output.
TEST_F(MakeReleaseTest, RefusesBadInputWithAReasonAndLeavesThePreviousReleaseAlone) {
  ASSERT_EQ(make_release(standard_arguments("1.1.0")).exit_code, 0);
  const std::vector<fs::path> files = {www / "_ravelin_update.zip",
                                       www / "_ravelin_update.zip.minisig", www / "version"};
  std::vector<std::string> previous;
  for (const auto& file : files) previous.push_back(read_file(file));

  // A second, unrelated pair: its public key cannot verify what the fixture's secret key signs.
  const testing::MinisignKeys other = testing::make_minisign_keys(temp / "keys", "other");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string reason;
  };
  // Replaces the value that follows `option`. The loop ends one short of the last element because
  // it writes args[i + 1]. An option that is not in the list changes nothing, and the case would
  // then fail because the tool succeeds.
  auto with = [&](const std::string& option, const std::string& value) {
    auto args = standard_arguments("1.2.0");
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == option) args[i + 1] = value;
    return args;
  };
  auto plus = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  fs::create_directories(temp / "empty");
  // Each refused tree is a full copy with one file written into it, so that file alone makes the
  // difference from a tree the tool accepts. `name` must be new for each case, since fs::copy
  // throws when a file is already there.
  auto tree_with = [&](const std::string& name, const std::string& file) {
    const fs::path other_tree = temp / name;
    fs::copy(tree, other_tree, fs::copy_options::recursive);
    write_file(other_tree / file, "a user's own");
    return with("--install-tree", other_tree.string());
  };
  const Case cases[] = {
      {"settings file", tree_with("with_settings", "config_adb.json"), "holds a config_adb.json"},
      {"a log file", tree_with("with_logs", "logs/ravelin-2027-01-15.log"), "holds a logs folder"},
      {"a battle history", tree_with("with_history", "logs/battles.csv"), "holds a logs folder"},
      {"beta version", with("--version", "1.2.0-beta"), "whole numbers separated by dots"},
      {"empty version piece", with("--version", "1..2"), "whole numbers separated by dots"},
      {"plain http URL", with("--download-url", "http://x/a.zip"), "must be an https URL"},
      {"missing tree", with("--install-tree", (temp / "nowhere").string()), "no such install tree"},
      {"empty tree", with("--install-tree", (temp / "empty").string()), "install tree is empty"},
      {"missing key", with("--secret-key", (temp / "nokey").string()), "no such secret key"},
      {"key that is not the program's",
       plus(standard_arguments("1.2.0"), {"--public-key", other.public_file.string()}),
       "does not verify"},
      {"no version", {"--install-tree", tree.string()}, "are required"},
      {"unknown option", plus(standard_arguments("1.2.0"), {"--fast"}), "unknown argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = make_release(c.arguments);
    EXPECT_NE(result.exit_code, 0);
    // The reason is only a piece of the output, but it proves that the run failed for the fault of
    // this case and not for another one.
    EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read_file(files[i]), previous[i]);
  }
  // Exactly the three release files may remain, with no half-made or temporary file beside them.
  // The folder is listed in no fixed order, hence the sort.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(www)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"_ravelin_update.zip", "_ravelin_update.zip.minisig",
                                            "version"}));
}

}  // namespace
}  // namespace ravelin::update
