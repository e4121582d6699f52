// Saving and loading the panel's fields: the file's exact bytes (against Python doing the same
// read-modify-write), the number rules, and what a failed save leaves behind.
#include "gui_adb/settings/panel_fields.h"

#include <functional>

#include <gtest/gtest.h>

#include "gui_adb/settings/settings_file.h"
#include "tests/settings/python_reference.h"

namespace ravelin::settings {
namespace {

using ravelin::testing::read_file;
using ravelin::testing::run_python;
using ravelin::testing::TempFolder;
using ravelin::testing::write_file;
using Names = std::vector<std::string>;

// What the original program does on save: load (or start empty), assign the owned keys in
// order, dump.
constexpr const char* PYTHON_SAVE = R"(
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    case = json.load(f)
obj = json.loads(case["existing"]) if case["existing"] is not None else {}
for key, value in case["owned"]:
    obj[key] = value
with open(sys.argv[2], "w", encoding="ascii", newline="\n") as f:
    json.dump(obj, f, indent=4, ensure_ascii=True)
)";

// What the file should hold after a save, as parsed values, whereas PanelFields holds the text as
// typed. The defaults must equal what untouched PanelFields save, because the cases without an
// edit compare the two; a default changed there has to change here too.
struct Owned {
  std::string serial = "127.0.0.1:5555";
  std::int64_t gold = 1000000, elixir = 1000000, dark = 0, min = 30, max = 40, repeat = 10;
  Names troops, heroes, spells;
  bool wall = false;
  std::int64_t interval = 10;

  // The order of the pairs matters. PYTHON_SAVE assigns them one by one, so keys new to the file
  // are appended in this order and keys already there keep their place. A list of pairs carries
  // that order explicitly, and Json::array is spelled out because a brace list of name and value
  // pairs would become an object.
  Json pairs() const {
    return Json::array({
        Json::array({"serial", serial}),
        Json::array({"thresholds", Json{{"gold", gold}, {"elixir", elixir}, {"dark", dark}}}),
        Json::array({"battle_time", Json{{"min", min}, {"max", max}}}),
        Json::array({"repeat", repeat}),
        Json::array({"selected_troops", troops}),
        Json::array({"selected_heroes", heroes}),
        Json::array({"selected_spells", spells}),
        Json::array({"wall_upgrade_enabled", wall}),
        Json::array({"wall_upgrade_interval", interval}),
    });
  }
};

// existing is the file's text before the save, with nullopt for no file at all. edit changes the
// default fields and the folder's selections before saving.
struct SaveCase {
  const char* name;
  std::optional<std::string> existing;
  std::function<void(PanelFields&, Selections&)> edit;
  Owned expected;
};

// The ticks a panel starts with in these tests. Spells are left empty so that saving an empty list
// is covered as well.
Selections folder_selections() {
  Selections selections;
  add_all_ticked(selections.troops, {"archer", "barbar"});
  add_all_ticked(selections.heroes, {"barbar_kral"});
  add_all_ticked(selections.spells, {});
  return selections;
}

// The names must match those in folder_selections, or the cases without an edit fail.
Owned owned_with_folder() {
  Owned owned;
  owned.troops = {"archer", "barbar"};
  owned.heroes = {"barbar_kral"};
  return owned;
}

// Starts from the result of an unedited save, so that a case states just what its edit changes.
Owned changed(std::function<void(Owned&)> change) {
  Owned owned = owned_with_folder();
  change(owned);
  return owned;
}

const auto NO_EDIT = [](PanelFields&, Selections&) {};

// In the case with foreign values "repeat" stays first, and "x" and "z" survive untouched.
// "thresholds" keeps its place but its value is replaced whole, so "extra" goes and the inner
// order becomes gold, elixir, dark. "selected_spells" turns from ["gone"] into an empty list, and
// the owned keys that the file lacked follow at the end.
const SaveCase SAVE_CASES[] = {
    {"NoFileGivesTheNineKeysInOrder", std::nullopt, NO_EDIT, owned_with_folder()},
    {"DropPointsStayFirstAndAreSpreadOut", R"({"deploy_points": [[100, 200], [300.5, 400]]})",
     NO_EDIT, owned_with_folder()},
    {"ExistingKeysKeepTheirPlacesAndForeignValuesSurvive",
     R"({"repeat": 3, "x": {"y": [1.5, "ş", 1e16, 123456789012345678901234567890]},
         "thresholds": {"dark": 1, "gold": 2, "elixir": 3, "extra": 4}, "serial": "old",
         "selected_spells": ["gone"], "z": []})",
     NO_EDIT, owned_with_folder()},
    {"GoldWithCommasAndNegativeThreshold", "{}",
     [](PanelFields& f, Selections&) {
       // Both comma forms mean 1000000, which is already the default, so dark is the one expected
       // change.
       f.gold = "1,000,000";
       f.elixir = "1000,000";
       f.dark = "-5";
     },
     changed([](Owned& o) { o.dark = -5; })},
    {"MinimumAboveMaximumIsStored", "{}",
     [](PanelFields& f, Selections&) {
       // Saving does not compare the two times; that check belongs to Start, which refuses them.
       // The blanks show that each field is trimmed before it is parsed.
       f.min_time = " 50";
       f.max_time = "40 ";
     },
     changed([](Owned& o) {
       o.min = 50;
       o.max = 40;
     })},
    {"EmptyIntervalSavesTen", "{}",
     [](PanelFields& f, Selections&) {
       f.wall_upgrade_interval = "";
       f.wall_upgrade_enabled = true;
     },
     changed([](Owned& o) { o.wall = true; })},
    {"SerialIsTrimmedAndEscaped", "{}",
     [](PanelFields& f, Selections&) { f.serial = "  127.0.0.1:5565 ş\t"; },
     changed([](Owned& o) { o.serial = "127.0.0.1:5565 ş"; })},
    {"SelectionsInMapOrderWithNonAsciiNames", "{}",
     [](PanelFields&, Selections& s) {
       // Unticked names stay in the map but are not written: "okçu" is missing from the saved
       // troops, and heroes become an empty list rather than a missing key.
       s.troops.clear();
       add_all_ticked(s.troops, {"büyücü", "ejderha🐉", "okçu"});
       s.troops.set_flag("okçu", false);
       s.heroes.set_all(false);
     },
     changed([](Owned& o) {
       o.troops = {"büyücü", "ejderha🐉"};
       o.heroes = {};
     })},
};

class SaveBytes : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveBytes, MatchPythonsReadModifyWrite) {
  const SaveCase& c = GetParam();
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  // Without existing text no file is created, so the save has to start from an empty object.
  if (c.existing) write_file(path, *c.existing);

  PanelFields fields;
  Selections selections = folder_selections();
  c.edit(fields, selections);
  save_settings(path, fields, selections);

  Json python_case;
  // The old file goes over as a string, not as parsed JSON, so that Python reads the original text
  // itself. Null makes the script start from an empty object.
  python_case["existing"] = c.existing ? Json(*c.existing) : Json(nullptr);
  python_case["owned"] = c.expected.pairs();
  const std::string expected = run_python(PYTHON_SAVE, python_case.dump());
  EXPECT_EQ(read_file(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveBytes, ::testing::ValuesIn(SAVE_CASES),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(SaveSettings, BadNumberInAnyFieldWritesNothing) {
  // Each entry spoils one field and leaves the rest at defaults that would save. The interval is
  // spoiled with blanks because an empty one would save as 10, and then with a number too large
  // for 64 bits.
  const std::vector<std::function<void(PanelFields&)>> spoilers = {
      [](PanelFields& f) { f.gold = "abc"; },
      [](PanelFields& f) { f.elixir = ""; },
      [](PanelFields& f) { f.dark = "1.5"; },
      [](PanelFields& f) { f.min_time = "1,000"; },
      [](PanelFields& f) { f.max_time = "  "; },
      [](PanelFields& f) { f.repeat = "x10"; },
      [](PanelFields& f) { f.wall_upgrade_interval = "  "; },
      [](PanelFields& f) { f.wall_upgrade_interval = "99999999999999999999"; },
  };
  for (std::size_t i = 0; i < spoilers.size(); ++i) {
    TempFolder folder;
    const auto path = config_path_in(folder.path());
    const std::string old_bytes = R"({"deploy_points": [[1, 2]]})";
    write_file(path, old_bytes);
    PanelFields fields;
    spoilers[i](fields);
    try {
      save_settings(path, fields, folder_selections());
      // ADD_FAILURE lets the loop go on to the other fields, where FAIL would leave the test at
      // once.
      ADD_FAILURE() << "saved with spoiled field " << i;
    } catch (const NumberFieldError& error) {
      EXPECT_EQ(std::string(error.what()), SAVE_NUMBER_ERROR);
    }
    // The old bytes must be intact, so the fields have to be parsed before the file is opened for
    // writing.
    EXPECT_EQ(read_file(path), old_bytes) << "field " << i;
  }
}

TEST(SaveSettings, UnusableFileIsNeverOverwritten) {
  // Three ways to be unusable: text that breaks off, valid JSON whose top level is not an object,
  // and an owned key holding the wrong type. Overwriting any of them would lose the drop points
  // inside.
  const char* const unusable[] = {
      R"({"deploy_points": [[1, 2]], )",
      R"([[1, 2]])",
      R"({"deploy_points": [[1, 2]], "thresholds": {"gold": "many"}})",
  };
  for (const char* bytes : unusable) {
    TempFolder folder;
    const auto path = config_path_in(folder.path());
    write_file(path, bytes);
    PanelFields spoiled;
    spoiled.gold = "abc";  // the file's problem is reported before the fields'
    EXPECT_THROW(save_settings(path, spoiled, folder_selections()), SettingsFileError) << bytes;
    EXPECT_EQ(read_file(path), bytes);
  }
}

TEST(LoadSettings, StoredKeysReplaceFieldsAndAbsentOnesLeaveThem) {
  PanelFields fields;
  fields.serial = "typed";
  Selections selections = folder_selections();
  StoredSettings stored;
  stored.thresholds = StoredThresholds{1000000, -5, 7};
  stored.repeat = 0;
  // A stored list decides the ticks of the names already listed: "barbar" stays ticked, "archer"
  // is missing from it and is unticked, and "no_template" is not listed and so is ignored.
  stored.selected_troops = Names{"barbar", "no_template"};
  stored.wall_upgrade_enabled = true;
  apply_stored_settings(stored, fields, selections);

  EXPECT_EQ(fields.serial, "typed");
  EXPECT_EQ(fields.gold, "1000000");
  EXPECT_EQ(fields.elixir, "-5");
  EXPECT_EQ(fields.dark, "7");
  EXPECT_EQ(fields.min_time, "30");
  EXPECT_EQ(fields.max_time, "40");
  EXPECT_EQ(fields.repeat, "0");
  EXPECT_TRUE(fields.wall_upgrade_enabled);
  EXPECT_EQ(fields.wall_upgrade_interval, "10");
  EXPECT_EQ(selected(selections.troops), Names{"barbar"});
  // Loading changes ticks, not the set of names: "archer" is still there, unticked.
  EXPECT_EQ(selections.troops.size(), 2u);
  // No heroes were stored, so their ticks stay as they were, unlike a stored empty list, which
  // would clear them.
  EXPECT_EQ(selected(selections.heroes), Names{"barbar_kral"});
}

TEST(SaveAndLoad, RoundTripShowsNumbersPlainAndTicksNamesAgain) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  PanelFields saved;
  saved.gold = "1,000,000";
  saved.serial = "emülatör:5555";
  saved.repeat = "+3";
  saved.wall_upgrade_enabled = true;
  saved.wall_upgrade_interval = "4";
  Selections chosen;
  add_all_ticked(chosen.troops, {"büyücü", "şövalye"});
  chosen.troops.set_flag("büyücü", false);
  save_settings(path, saved, chosen);
  EXPECT_EQ(read_file(path).find_first_of("\x80\xff"), std::string::npos) << "ASCII only";

  PanelFields loaded;
  Selections listed;
  // Both names start ticked here, so the load has to untick "büyücü" to match what was saved.
  add_all_ticked(listed.troops, {"büyücü", "şövalye"});
  apply_stored_settings(load_settings_file(path)->stored, loaded, listed);
  EXPECT_EQ(loaded.gold, "1000000");
  EXPECT_EQ(loaded.serial, "emülatör:5555");
  EXPECT_EQ(loaded.repeat, "3");
  EXPECT_TRUE(loaded.wall_upgrade_enabled);
  EXPECT_EQ(loaded.wall_upgrade_interval, "4");
  EXPECT_EQ(selected(listed.troops), Names{"şövalye"});

  // Saving what was loaded changes no byte.
  const std::string first = read_file(path);
  // The loaded fields differ from the typed ones, "1000000" for "1,000,000" and "3" for "+3", but
  // they parse to the same values and so give the same bytes.
  save_settings(path, loaded, listed);
  EXPECT_EQ(read_file(path), first);
}

// "retired_unit" is lost in two steps: loading finds no such name to tick, and saving writes just
// the ticked names. The stored list also leaves out "barbar", so that one is unticked and not
// saved either.
TEST(SaveAndLoad, StoredNameWithoutTemplateIsDroppedAtTheNextSave) {
  TempFolder folder;
  const auto path = config_path_in(folder.path());
  write_file(path, R"({"selected_troops": ["archer", "retired_unit"]})");
  PanelFields fields;
  Selections selections = folder_selections();
  apply_stored_settings(load_settings_file(path)->stored, fields, selections);
  save_settings(path, fields, selections);
  EXPECT_EQ(load_settings_file(path)->stored.selected_troops, Names{"archer"});
}

}  // namespace
}  // namespace ravelin::settings
