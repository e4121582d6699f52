// Whole numbers as the user types them.
#include "gui_adb/settings/number_field.h"

#include <gtest/gtest.h>

namespace ravelin::settings {
namespace {

// The same text goes to three parsers that differ in what they accept. nullopt means that the
// parser refuses the text.
struct NumberCase {
  const char* text;
  std::optional<std::int64_t> plain;      // parse_field_integer
  std::optional<std::int64_t> threshold;  // parse_threshold_field
  std::optional<std::int64_t> interval;   // parse_interval_field
};

// Blanks around a number are dropped, but blanks inside it or after its sign are refused.
// Thresholds alone accept commas, wherever they stand, so "1000,000" is 1000000, while a lone
// comma leaves no digits and fails. The interval alone turns an empty text into 10; text of blanks
// is not empty and is refused. The last rows sit on the 64-bit limits: 9223372036854775807 parses
// and one more is refused instead of wrapping, with or without commas.
const NumberCase NUMBER_CASES[] = {
    {"10", 10, 10, 10},
    {"  42\t", 42, 42, 42},
    {"\n-5 ", -5, -5, -5},
    {"+7", 7, 7, 7},
    {"007", 7, 7, 7},
    {"1,000,000", std::nullopt, 1000000, std::nullopt},
    {"1000,000", std::nullopt, 1000000, std::nullopt},
    {",", std::nullopt, std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt, 10},
    {"  ", std::nullopt, std::nullopt, std::nullopt},
    {"abc", std::nullopt, std::nullopt, std::nullopt},
    {"1 000", std::nullopt, std::nullopt, std::nullopt},
    {"- 5", std::nullopt, std::nullopt, std::nullopt},
    {"+-5", std::nullopt, std::nullopt, std::nullopt},
    {"--5", std::nullopt, std::nullopt, std::nullopt},
    {"-", std::nullopt, std::nullopt, std::nullopt},
    {"1.5", std::nullopt, std::nullopt, std::nullopt},
    {"1e3", std::nullopt, std::nullopt, std::nullopt},
    {"0x10", std::nullopt, std::nullopt, std::nullopt},
    {"1_000", std::nullopt, std::nullopt, std::nullopt},
    {"\xd9\xa3", std::nullopt, std::nullopt, std::nullopt},  // an Arabic-Indic three
    {"9223372036854775807", INT64_MAX, INT64_MAX, INT64_MAX},
    {"-9223372036854775808", INT64_MIN, INT64_MIN, INT64_MIN},
    {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
    {"9,223,372,036,854,775,808", std::nullopt, std::nullopt, std::nullopt},
};

class NumberField : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberField, ParsesAsEachKindOfFieldShould) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(parse_field_integer(c.text), c.plain);
  EXPECT_EQ(parse_threshold_field(c.text), c.threshold);
  EXPECT_EQ(parse_interval_field(c.text), c.interval);
}

// The cases have no name of their own, and texts such as "-" could not serve as test names, so
// gtest numbers them. Adding a row in the middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(Cases, NumberField, ::testing::ValuesIn(NUMBER_CASES));

}  // namespace
}  // namespace ravelin::settings
