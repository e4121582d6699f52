// The panel's own keys: accepted values and the clear refusal of wrong types.
#include "gui_adb/settings/stored_settings.h"

#include <gtest/gtest.h>

#include "gui_adb/settings/settings_file.h"

namespace ravelin::settings {
namespace {

// Serves only as the name expected in error messages: the objects are parsed from text in memory,
// and no test here creates this file.
const std::filesystem::path SOME_PATH = "/folder/config_adb.json";

TEST(StoredSettings, ReadsEveryOwnedKeyAndIgnoresTheRest) {
  // Keys of others are mixed in on purpose: "deploy_points" and "other" at the top, and "extra"
  // inside "thresholds", whose text value would be refused if it were read as a number.
  const Json object = parse_json_text(R"({
    "deploy_points": [[1, 2]], "other": {"x": 1},
    "serial": "127.0.0.1:5565",
    "thresholds": {"gold": 1, "elixir": -2, "dark": 9223372036854775807, "extra": "x"},
    "battle_time": {"min": 50, "max": 40},
    "repeat": 0,
    "selected_troops": ["a", "ş"], "selected_heroes": [], "selected_spells": ["c"],
    "wall_upgrade_enabled": true, "wall_upgrade_interval": 3})");
  const StoredSettings stored = read_stored_settings(object, SOME_PATH);
  EXPECT_EQ(stored.serial, "127.0.0.1:5565");
  ASSERT_TRUE(stored.thresholds);
  EXPECT_EQ(stored.thresholds->gold, 1);
  EXPECT_EQ(stored.thresholds->elixir, -2);
  // 9223372036854775807 is the largest signed 64-bit value and must still be accepted; larger
  // numbers are among the refused cases below.
  EXPECT_EQ(stored.thresholds->dark, INT64_MAX);
  ASSERT_TRUE(stored.battle_time);
  // A minimum above the maximum passes unchanged, so code that uses the pair cannot rely on min <=
  // max after reading.
  EXPECT_EQ(stored.battle_time->min, 50);
  EXPECT_EQ(stored.battle_time->max, 40);
  EXPECT_EQ(stored.repeat, 0);
  EXPECT_EQ(stored.selected_troops, (std::vector<std::string>{"a", "ş"}));
  // A stored empty list counts as a value, different from the absent key in the next test, which
  // leaves the field unset.
  EXPECT_EQ(stored.selected_heroes, std::vector<std::string>{});
  EXPECT_EQ(stored.selected_spells, std::vector<std::string>{"c"});
  EXPECT_EQ(stored.wall_upgrade_enabled, true);
  EXPECT_EQ(stored.wall_upgrade_interval, 3);
}

TEST(StoredSettings, AbsentKeysStayUnset) {
  const StoredSettings stored = read_stored_settings(Json::object(), SOME_PATH);
  // A single set field makes the whole condition true, so this one check covers the nine of them.
  EXPECT_FALSE(stored.serial || stored.thresholds || stored.battle_time || stored.repeat ||
               stored.selected_troops || stored.selected_heroes || stored.selected_spells ||
               stored.wall_upgrade_enabled || stored.wall_upgrade_interval);
}

// The problem text is compared as a whole, so a change to the reader's wording needs the same
// change in the table.
struct WrongTypeCase {
  const char* text;
  const char* problem;
};

// Conversions that might seem harmless are refused too: 1.0 is no integer, true is not 1, and 1 is
// not true. 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit number but not a
// signed one; the 30-digit number fits neither, and both get the same message.
const WrongTypeCase WRONG_TYPE_CASES[] = {
    {R"({"serial": 5555})", R"("serial" bir metin olmalı)"},
    {R"({"thresholds": 5})", R"("thresholds" bir JSON nesnesi olmalı)"},
    {R"({"thresholds": {"gold": 1, "elixir": 2}})", R"("thresholds" içinde "dark" yok)"},
    {R"({"thresholds": {"gold": "1", "elixir": 2, "dark": 0}})",
     R"("thresholds" içindeki "gold" bir tam sayı olmalı)"},
    {R"({"thresholds": {"gold": 1.0, "elixir": 2, "dark": 0}})",
     R"("thresholds" içindeki "gold" bir tam sayı olmalı)"},
    {R"({"battle_time": {"min": 30}})", R"("battle_time" içinde "max" yok)"},
    {R"({"battle_time": []})", R"("battle_time" bir JSON nesnesi olmalı)"},
    {R"({"repeat": 18446744073709551615})", R"("repeat" çok büyük bir sayı)"},
    {R"({"repeat": 123456789012345678901234567890})", R"("repeat" çok büyük bir sayı)"},
    {R"({"repeat": null})", R"("repeat" bir tam sayı olmalı)"},
    {R"({"repeat": true})", R"("repeat" bir tam sayı olmalı)"},
    {R"({"selected_troops": "barbar"})", R"("selected_troops" bir metin listesi olmalı)"},
    {R"({"selected_spells": ["a", 1]})", R"("selected_spells" bir metin listesi olmalı)"},
    {R"({"wall_upgrade_enabled": 1})", R"("wall_upgrade_enabled" true ya da false olmalı)"},
    {R"({"wall_upgrade_interval": "10"})", R"("wall_upgrade_interval" bir tam sayı olmalı)"},
};

class WrongOwnedType : public ::testing::TestWithParam<WrongTypeCase> {};

TEST_P(WrongOwnedType, IsRefusedNamingTheKeyAndTheFile) {
  try {
    read_stored_settings(parse_json_text(GetParam().text), SOME_PATH);
    // Reached only when the reader did not throw; it records the failure and returns from the
    // test.
    FAIL() << "accepted";
  } catch (const SettingsFileError& error) {
    // problem() holds the bare complaint, while the path is looked for in what(), the full
    // message.
    EXPECT_EQ(error.problem(), GetParam().problem);
    EXPECT_NE(std::string(error.what()).find("/folder/config_adb.json"), std::string::npos);
  }
}

// Each row of the table becomes a test of its own, so a new case needs only a new row.
INSTANTIATE_TEST_SUITE_P(Cases, WrongOwnedType, ::testing::ValuesIn(WRONG_TYPE_CASES));

}  // namespace
}  // namespace ravelin::settings
