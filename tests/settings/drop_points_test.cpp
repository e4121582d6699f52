// The drop point read: usable pairs handed on, unusable entries counted once.
#include "gui_adb/settings/drop_points.h"

#include <gtest/gtest.h>

#include "gui_adb/settings/settings_file.h"
#include "tests/support/temp_folder.h"

namespace ravelin::settings {
namespace {

using Points = std::vector<DropPoint>;

// One JSON text and what reading it should give. points is nullopt where no usable pair comes out,
// which the comparison tells apart from an empty list.
struct DropCase {
  const char* name;
  const char* text;
  std::optional<Points> points;
  const char* warning_part;  // empty: no warning
};

// An empty list and a list of nothing but bad entries both give nullopt, but the second also
// warns. The count is of entries, not of faults: the mixed list has 11 entries, [1, 2] and [9, 10]
// are kept in that order, and the other 9 are reported in one warning.
const DropCase DROP_CASES[] = {
    {"NoKey", R"({"serial": "x"})", std::nullopt, ""},
    {"EmptyList", R"({"deploy_points": []})", std::nullopt, ""},
    {"Pairs", R"({"deploy_points": [[100, 200], [-3, 0]]})", Points{{100, 200}, {-3, 0}}, ""},
    {"FractionsTruncateTowardZero", R"({"deploy_points": [[100.9, -200.9]]})", Points{{100, -200}},
     ""},
    {"BadEntriesSkippedAndCounted",
     R"({"deploy_points": [[1, 2], [3], [4, 5, 6], "7,8", [true, 1], [null, 1], {"x": 1},
                           [9, 10], ["1", 2], [1e300, 1], [123456789012345678901234567890, 1]]})",
     Points{{1, 2}, {9, 10}}, "9 geçersiz giriş atlandı"},
    {"NothingLeftFallsBackToDefaults", R"({"deploy_points": [[1], "x"]})", std::nullopt,
     "2 geçersiz giriş atlandı"},
    {"NotAList", R"({"deploy_points": {"x": 1, "y": 2}})", std::nullopt, "bir liste değil"},
};

class DropPointsOf : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropPointsOf, KeepsUsablePairsInOrder) {
  const DropCase& c = GetParam();
  const DropPointRead read = drop_points_of(parse_json_text(c.text));
  EXPECT_EQ(read.points, c.points);
  if (std::string(c.warning_part).empty()) {
    EXPECT_EQ(read.warning, "");
  } else {
    EXPECT_NE(read.warning.find(c.warning_part), std::string::npos) << read.warning;
    // rfind from position 0 can match at the very start alone, so this checks the prefix.
    EXPECT_EQ(read.warning.rfind("⚠️", 0), 0u) << read.warning;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DropPointsOf, ::testing::ValuesIn(DROP_CASES),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ReadDropPoints, MissingFileGivesNoneAndUnusableFileIsAnError) {
  ravelin::testing::TempFolder folder;
  const auto path = config_path_in(folder.path());
  EXPECT_FALSE(read_drop_points(path).points);
  ravelin::testing::write_file(path, R"({"deploy_points": [[5, 6]]})");
  EXPECT_EQ(read_drop_points(path).points, (Points{{5, 6}}));
  // The text breaks off after the comma. The point before it is well formed, yet the read must
  // throw rather than hand that point on.
  ravelin::testing::write_file(path, R"({"deploy_points": [[5, 6]],)");
  EXPECT_THROW(read_drop_points(path), SettingsFileError);
}

}  // namespace
}  // namespace ravelin::settings
