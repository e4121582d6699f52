// Where the player and its configuration are: the installer's registry values or the usual
// folders, and the ADB port from the instance's own configuration file.
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "adb_bridge/emulator.h"
#include "tests/support/temp_folder.h"

namespace ravelin {
namespace {

using testing::TempFolder;
using testing::write_file;

// Every variable the tests below set or rely on being absent; SetUp and TearDown treat them by
// name.
constexpr const char* VARIABLES[] = {"RAVELIN_EMULATOR_EXE", BLUESTACKS_CONF_OVERRIDE};

// Runs each test with both variables unset, so that a developer's own settings cannot change the
// expected folders, and restores them afterwards.
class EmulatorLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : VARIABLES) {
      const char* value = getenv(name);
      // Copied before unsetenv, since the pointer from getenv need not stay valid. None records
      // "was not set", which differs from set but empty.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

RegistryValue registry(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// The two folders are decided independently: with only InstallDir recorded, the data folder still
// falls back to the usual one and its flag stays false. A trailing separator is dropped, so
// "D:\Oyunlar\BlueStacks_nxt\" is expected back without its last backslash.
TEST_F(EmulatorLocation, TheRegistrysFoldersWinAndTheUsualOnesFillIn) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;
    EmulatorFolders want;
  };
  const Case cases[] = {
      {"nothing recorded",
       {},
       {"C:\\Program Files\\BlueStacks_nxt", false, "C:\\ProgramData\\BlueStacks_nxt", false}},
      {"another drive, a trailing separator",
       {{"InstallDir", "D:\\Oyunlar\\BlueStacks_nxt\\"}},
       {"D:\\Oyunlar\\BlueStacks_nxt", true, "C:\\ProgramData\\BlueStacks_nxt", false}},
      {"both, localised",
       {{"InstallDir", "C:\\Program Files\\BlueStacks Çalışır"},
        {"UserDefinedDir", "E:\\Veri\\BlueStacks_nxt"}},
       {"C:\\Program Files\\BlueStacks Çalışır", true, "E:\\Veri\\BlueStacks_nxt", true}},
      {"blank values count as none",
       {{"InstallDir", "  "}, {"UserDefinedDir", ""}},
       {"C:\\Program Files\\BlueStacks_nxt", false, "C:\\ProgramData\\BlueStacks_nxt", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EmulatorFolders got = emulator_folders(registry(c.values));
    EXPECT_EQ(got.install_dir, c.want.install_dir);
    // The flag is checked apart from the path, because a recorded folder could equal the usual one
    // and the path alone would not tell them apart.
    EXPECT_EQ(got.install_from_registry, c.want.install_from_registry);
    EXPECT_EQ(got.data_dir, c.want.data_dir);
    EXPECT_EQ(got.data_from_registry, c.want.data_from_registry);
  }
  // No registry (off Windows): the usual folders, as the player's constant has them.
  EXPECT_EQ(emulator_command().exe, BLUESTACKS_EXE);
}

// The recorded folder serves twice, as the working directory and as the front of the executable's
// path; arguments and process name do not depend on it.
TEST_F(EmulatorLocation, ThePlayerIsStartedFromTheRecordedFolder) {
  const EmulatorCommand c =
      emulator_command(emulator_folders(registry({{"InstallDir", "D:\\Oyunlar\\BlueStacks_nxt"}})));
  EXPECT_EQ(c.exe, "D:\\Oyunlar\\BlueStacks_nxt\\HD-Player.exe");
  EXPECT_EQ(c.working_dir, "D:\\Oyunlar\\BlueStacks_nxt");
  EXPECT_EQ(c.args, (std::vector<std::string>{"--instance", "Pie64"}));
  EXPECT_EQ(c.process_name, "HD-Player.exe");
}

TEST_F(EmulatorLocation, TheRunsLineNamesThePlayersFolderAndWhereItCameFrom) {
  // Relies on SetUp having cleared the override; otherwise the line would name that instead.
  EXPECT_EQ(emulator_location_line(),
            "📁 BlueStacks klasörü: C:\\Program Files\\BlueStacks_nxt (varsayılan)");
  setenv("RAVELIN_EMULATOR_EXE", "/opt/sim/ravelin-devsim", 1);
  // The same call now gives another line, so the environment must be read on each call and not
  // kept from the first. An override is shown as the full executable path, not as its folder.
  EXPECT_EQ(emulator_location_line(), "📁 Emülatör: /opt/sim/ravelin-devsim (RAVELIN_EMULATOR_EXE)");
}

// Lines as BlueStacks 5 writes them: CRLF, every value in double quotes.
const std::string CONF_HEAD =
    "bst.feature.rooting=\"0\"\r\n"
    "bst.instance.Pie64.adb_port_forwarded=\"0\"\r\n";

// Works on text alone, so it needs neither the fixture nor a file. The key has to match as a
// whole: "Pie64_1" begins with "Pie64" and "adb_port_old" with "adb_port", and neither may be
// taken for the wanted line. The value has to be a whole number from 1 to 65535 in quotes, so
// "55a5" must not pass as 55, and 65536 is the first number too large.
TEST(AdbPortFromConf, OnlyTheInstancesOwnPortInQuotesCounts) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"its line", CONF_HEAD + "bst.instance.Pie64.status.adb_port=\"62025\"\r\n", 62025},
      {"another instance's line comes first",
       CONF_HEAD + "bst.instance.Pie64_1.status.adb_port=\"5565\"\r\n"
                   "bst.instance.Pie64.status.adb_port=\"49733\"\r\n",
       49733},
      {"only another instance's", CONF_HEAD + "bst.instance.Pie64_1.status.adb_port=\"5565\"\r\n",
       std::nullopt},
      {"a longer key", "bst.instance.Pie64.status.adb_port_old=\"5555\"\n", std::nullopt},
      {"line feeds only, blanks around", "  bst.instance.Pie64.status.adb_port = \"5585\"  \n",
       5585},
      {"last line without a line end", "bst.instance.Pie64.status.adb_port=\"5555\"", 5555},
      {"no quotes", "bst.instance.Pie64.status.adb_port=5555\r\n", std::nullopt},
      {"empty", "bst.instance.Pie64.status.adb_port=\"\"\r\n", std::nullopt},
      {"not a number", "bst.instance.Pie64.status.adb_port=\"55a5\"\r\n", std::nullopt},
      {"zero", "bst.instance.Pie64.status.adb_port=\"0\"\r\n", std::nullopt},
      {"beyond the ports", "bst.instance.Pie64.status.adb_port=\"65536\"\r\n", std::nullopt},
      {"sign", "bst.instance.Pie64.status.adb_port=\"-5555\"\r\n", std::nullopt},
      {"no such line", CONF_HEAD, std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(adb_port_from_conf(c.text), c.want) << c.name;
  // The calls above leave the instance out and get Pie64. Naming Pie64_1 makes the line that was
  // skipped there the right one.
  EXPECT_EQ(adb_port_from_conf("bst.instance.Pie64_1.status.adb_port=\"5565\"\r\n", "Pie64_1"),
            5565);
}

// Goes from no file named, through a good file, to files that cannot give a port; each failure
// must come out as none and not as an exception.
TEST_F(EmulatorLocation, TheConfigurationFileIsReadOnlyWhereItIsNamedAndNeverFails) {
  EXPECT_EQ(bluestacks_conf_path(), std::nullopt) << "off Windows only the override names it";
  EXPECT_EQ(emulator_adb_port(), std::nullopt);

  TempFolder temp;
  write_file(temp / "bluestacks.conf",
             CONF_HEAD + "bst.instance.Pie64.status.adb_port=\"61234\"\r\n");
  write_file(temp / "other.conf", CONF_HEAD);
  // A folder passes a plain existence check, so this case shows that reading something that is not
  // a file is survived too.
  std::filesystem::create_directories(temp / "folder.conf");
  const std::pair<std::string, std::optional<int>> cases[] = {
      {(temp / "bluestacks.conf").string(), 61234},
      {(temp / "other.conf").string(), std::nullopt},
      {(temp / "missing.conf").string(), std::nullopt},
      {(temp / "folder.conf").string(), std::nullopt},
  };
  for (const auto& [file, want] : cases) {
    setenv(BLUESTACKS_CONF_OVERRIDE, file.c_str(), 1);
    // The path comes back as named even for the missing file and the folder: whether it can be
    // read only shows in the port.
    EXPECT_EQ(bluestacks_conf_path(), std::filesystem::path(file));
    EXPECT_EQ(emulator_adb_port(), want) << file;
  }
}

}  // namespace
}  // namespace ravelin
