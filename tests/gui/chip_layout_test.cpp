// Line breaks of the summary chips follow the width estimate.
#include "gui_adb/panel/chip_layout.h"

#include <gtest/gtest.h>

namespace ravelin::gui {
namespace {

using Lines = std::vector<std::vector<std::string>>;

// Each name is length - 1 letters plus a digit from its index, so `length` must be at least 1, and
// names repeat after ten.
std::vector<std::string> names_of_length(std::size_t count, std::size_t length) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back(std::string(length - 1, 'a') + static_cast<char>('0' + i % 10));
  }
  return names;
}

// Six chips of 96 take 576 of the 590 limit; a seventh would make 672, so 13 names split 6, 6, 1.
TEST(ChipLayout, TenCharacterNamesFitSixToALine) {
  const auto names = names_of_length(13, 10);
  ASSERT_EQ(estimated_chip_width(names[0]), 96);
  const Lines lines = chip_lines(names);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::vector<std::string>(names.begin(), names.begin() + 6));
  EXPECT_EQ(lines[1], std::vector<std::string>(names.begin() + 6, names.begin() + 12));
  EXPECT_EQ(lines[2], std::vector<std::string>{names[12]});
}

// The leading 726-wide name would expose an empty line emitted before it, and the 33-wide "a" must
// not join either neighbour.
TEST(ChipLayout, ALineIsNeverEmptyAndAnOversizedNameGetsItsOwn) {
  const std::string huge(100, 'x');  // 726 on its own
  const Lines lines = chip_lines({huge, "a", huge, huge});
  EXPECT_EQ(lines, (Lines{{huge}, {"a"}, {huge}, {huge}}));
  EXPECT_TRUE(chip_lines({}).empty());
}

// The limit is inclusive, and widths add up with no extra gap between chips.
TEST(ChipLayout, ALineOfExactlyTheLimitHoldsAndOneCharacterMoreBreaks) {
  auto names = names_of_length(5, 10);    // 5 * 96 = 480
  names.push_back(std::string(12, 'z'));  // 110: exactly 590
  EXPECT_EQ(chip_lines(names).size(), 1u);
  names.back() = std::string(13, 'z');  // 117: 597
  const Lines lines = chip_lines(names);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], std::vector<std::string>{std::string(13, 'z')});
}

// "şövalye" is 7 code points in 9 UTF-8 bytes, so counting bytes would give 89 instead of 75.
TEST(ChipLayout, CharactersAreCodePointsNotBytes) {
  EXPECT_EQ(estimated_chip_width("şövalye"), 7 * 7 + 26);
  EXPECT_EQ(estimated_chip_width("🐉"), 7 + 26);
  EXPECT_EQ(estimated_chip_width(""), 26);
}

}  // namespace
}  // namespace ravelin::gui
