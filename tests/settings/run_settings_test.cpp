// Start's checks on the fields, and the same settings read straight from a file.
#include "gui_adb/settings/run_settings.h"

#include <functional>

#include <gtest/gtest.h>

#include "gui_adb/settings/settings_file.h"
#include "tests/support/temp_folder.h"

namespace ravelin::settings {
namespace {

using Names = std::vector<std::string>;

// One edit to otherwise acceptable default fields, and the exact message that Start must give for
// it.
struct RefusalCase {
  const char* name;
  std::function<void(PanelFields&)> edit;
  std::string_view message;
};

// The minimum must be strictly below the maximum, so equal times are refused too. All numbers are
// parsed before the range is looked at, which is why a bad repeat count beside a bad range gives
// the number error. 3000000000 parses as a 64-bit number and is above its minimum of 1, but it
// exceeds the 2147483647 that a 32-bit int holds, so it gets the number error as well.
const RefusalCase REFUSAL_CASES[] = {
    {"EqualTimes", [](PanelFields& f) { f.min_time = f.max_time = "40"; }, MIN_TIME_ERROR},
    {"MinimumAboveMaximum",
     [](PanelFields& f) {
       f.min_time = "50";
       f.max_time = "40";
     },
     MIN_TIME_ERROR},
    {"BadRepeatWinsOverBadRange",
     [](PanelFields& f) {
       f.repeat = "abc";
       f.min_time = "50";
       f.max_time = "40";
     },
     START_NUMBER_ERROR},
    {"CommasOnlyInThresholds", [](PanelFields& f) { f.min_time = "1,000"; }, START_NUMBER_ERROR},
    {"BlankInterval", [](PanelFields& f) { f.wall_upgrade_interval = "  "; }, START_NUMBER_ERROR},
    {"EmptyThreshold", [](PanelFields& f) { f.dark = ""; }, START_NUMBER_ERROR},
    {"BattleTimeBeyondInt",
     [](PanelFields& f) {
       f.min_time = "1";
       f.max_time = "3000000000";
     },
     START_NUMBER_ERROR},
};

class StartRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StartRefuses, WithTheRightMessage) {
  PanelFields fields;
  GetParam().edit(fields);
  try {
    // FAIL after this call returns from the test without throwing, so the handler below sees just
    // what parse_run_fields throws.
    parse_run_fields(fields, Selections{});
    FAIL() << "accepted";
  } catch (const RunSettingsError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartRefuses, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Covers values that look odd but are accepted: a negative threshold, a repeat count of 0 and a
// blank serial, which is trimmed to an empty text rather than replaced by the default.
TEST(ParseRunFields, TurnsTheFieldsIntoTheEnginesValues) {
  PanelFields fields;
  fields.gold = "1,000,000";
  fields.elixir = " 0 ";
  fields.dark = "-5";
  fields.serial = "  ";
  fields.repeat = "0";
  fields.wall_upgrade_interval = "";
  fields.wall_upgrade_enabled = true;
  Selections selections;
  add_all_ticked(selections.troops, {"a", "b"});
  selections.troops.set_flag("a", false);
  add_all_ticked(selections.spells, {"s"});

  const RunSettings run = parse_run_fields(fields, selections);
  EXPECT_EQ(run.gold_threshold, 1000000);
  EXPECT_EQ(run.elixir_threshold, 0);
  EXPECT_EQ(run.dark_threshold, -5);
  EXPECT_EQ(run.min_battle_time, 30);
  EXPECT_EQ(run.max_battle_time, 40);
  EXPECT_EQ(run.repeat_count, 0);
  EXPECT_EQ(run.serial, "");
  EXPECT_EQ(run.selected_troops, Names{"b"});
  EXPECT_EQ(run.selected_heroes, Names{});
  EXPECT_EQ(run.selected_spells, Names{"s"});
  EXPECT_TRUE(run.wall_upgrade_enabled);
  EXPECT_EQ(run.wall_upgrade_interval, 10);
  // The fields hold no drop points, so this path leaves them unset; run_settings_from_file takes
  // them from the file.
  EXPECT_FALSE(run.deploy_points);

  // An empty interval means 10, but a typed 0 must stay 0 and not be taken for a missing value.
  fields.wall_upgrade_interval = "0";
  EXPECT_EQ(parse_run_fields(fields, selections).wall_upgrade_interval, 0);
}

// The units that exist for these tests. Names in a file count just when they are listed here.
const UnitListings LISTINGS{{"archer", "barbar"}, {"barbar_kral", "okcu_kralice"}, {"yildirim"}};

// With no file there are no stored selections, so every listed unit is chosen. The numbers must
// agree with the defaults of the panel's fields.
TEST(RunSettingsFromFile, NoFileGivesTheDefaultsWithEveryUnit) {
  ravelin::testing::TempFolder folder;
  const FileRunSettings result = run_settings_from_file(config_path_in(folder.path()), LISTINGS);
  const RunSettings& run = result.settings;
  EXPECT_EQ(run.gold_threshold, 1000000);
  EXPECT_EQ(run.elixir_threshold, 1000000);
  EXPECT_EQ(run.dark_threshold, 0);
  EXPECT_EQ(run.min_battle_time, 30);
  EXPECT_EQ(run.max_battle_time, 40);
  EXPECT_EQ(run.repeat_count, 10);
  EXPECT_EQ(run.serial, "127.0.0.1:5555");
  EXPECT_EQ(run.selected_troops, LISTINGS.troops);
  EXPECT_EQ(run.selected_heroes, LISTINGS.heroes);
  EXPECT_EQ(run.selected_spells, LISTINGS.spells);
  EXPECT_FALSE(run.wall_upgrade_enabled);
  EXPECT_EQ(run.wall_upgrade_interval, 10);
  EXPECT_FALSE(run.deploy_points);
  EXPECT_EQ(result.drop_point_warning, "");
}

// An empty list and a missing key differ: "selected_heroes" is [] and selects none, while
// "selected_spells" is absent and selects every listed spell. "gone" is not in LISTINGS and is
// dropped. Of the two drop points [1] is unusable, so one is handed on and the warning counts one.
TEST(RunSettingsFromFile, FileOverridesAndDropPointsAreHandedOn) {
  ravelin::testing::TempFolder folder;
  const auto path = config_path_in(folder.path());
  ravelin::testing::write_file(path, R"({
    "deploy_points": [[10, 20], [1]], "serial": " 127.0.0.1:5565 ",
    "thresholds": {"gold": 5, "elixir": 6, "dark": 7}, "battle_time": {"min": 1, "max": 2},
    "repeat": 3, "selected_troops": ["barbar", "gone"], "selected_heroes": [],
    "wall_upgrade_enabled": true, "wall_upgrade_interval": 0})");
  const FileRunSettings result = run_settings_from_file(path, LISTINGS);
  const RunSettings& run = result.settings;
  EXPECT_EQ(run.serial, "127.0.0.1:5565");
  EXPECT_EQ(run.gold_threshold, 5);
  EXPECT_EQ(run.elixir_threshold, 6);
  EXPECT_EQ(run.dark_threshold, 7);
  EXPECT_EQ(run.min_battle_time, 1);
  EXPECT_EQ(run.max_battle_time, 2);
  EXPECT_EQ(run.repeat_count, 3);
  EXPECT_EQ(run.selected_troops, Names{"barbar"});
  EXPECT_EQ(run.selected_heroes, Names{});
  EXPECT_EQ(run.selected_spells, LISTINGS.spells);
  EXPECT_TRUE(run.wall_upgrade_enabled);
  EXPECT_EQ(run.wall_upgrade_interval, 0);
  EXPECT_EQ(run.deploy_points, (std::vector<DropPoint>{{10, 20}}));
  EXPECT_NE(result.drop_point_warning.find("1 geçersiz giriş"), std::string::npos);
}

// A file can hold times that Start refuses, since saving does not compare them, so reading the
// settings straight from it has to apply the same check.
TEST(RunSettingsFromFile, StoredTimesThatStartWouldRefuseAreRefused) {
  ravelin::testing::TempFolder folder;
  const auto path = config_path_in(folder.path());
  ravelin::testing::write_file(path, R"({"battle_time": {"min": 50, "max": 40}})");
  try {
    run_settings_from_file(path, LISTINGS);
    FAIL() << "accepted";
  } catch (const RunSettingsError& error) {
    EXPECT_EQ(error.what(), MIN_TIME_ERROR);
  }
  // The minimum is still above any allowed maximum here, but "40" is a string. The wrong type is a
  // fault of the file and is reported as such, before the times are compared.
  ravelin::testing::write_file(path, R"({"battle_time": {"min": 50, "max": "40"}})");
  EXPECT_THROW(run_settings_from_file(path, LISTINGS), SettingsFileError);
}

}  // namespace
}  // namespace ravelin::settings
