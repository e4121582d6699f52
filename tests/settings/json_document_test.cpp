// The settings file's JSON layer against Python's json module, which wrote the files that the
// panel must keep reading and writing the same way.
#include "gui_adb/settings/json_document.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gui_adb/settings/python_float_repr.h"
#include "tests/settings/python_reference.h"

namespace ravelin::settings {
namespace {

using ravelin::testing::PYTHON_JSON_ROUND_TRIP;
using ravelin::testing::run_python;

// An input without its expected output, because Python produces that while the test runs. input is
// a std::string since some texts are built by nested_arrays.
struct LayoutCase {
  const char* name;
  std::string input;
};

// Wraps the number 1 in depth arrays inside one object: depth 2 gives {"deep": [[1]]}. depth must
// not be negative, as the cast to size_t would turn it into a huge length.
std::string nested_arrays(int depth) {
  return "{\"deep\": " + std::string(static_cast<std::size_t>(depth), '[') + "1" +
         std::string(static_cast<std::size_t>(depth), ']') + "}";
}

// Several inputs sit on an edge. 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so
// both readers must round it alike, and 1e-400 underflows to zero. 18446744073709551615 is the
// greatest unsigned 64-bit value and the next integer no longer fits; the pairs around
// 9223372036854775807 and -9223372036854775808 do the same for signed ones. A repeated key keeps
// the place of its first appearance but takes the last value. Depth 100 must parse, while depth
// 600 is among the refused texts below.
const LayoutCase LAYOUT_CASES[] = {
    {"TurkishNames",
     R"({"selected_troops": ["büyücü", "şövalye", "ığdır", "İstanbul", "çÇğĞöÖşŞüÜ"]})"},
    {"EmojiBeyondTheBasicPlane", R"({"note": "🏰 kale 🧱", "flag": "🇹🇷", "😀": 1})"},
    {"ControlCharactersAndDel",
     R"({"c": "\u0000\u0001\u001f\u007f\u0080\u009f\u00a0 \b\f\n\r\t \" \\ \/ ~"})"},
    {"EscapedInputAndNonAsciiKeys", R"({"k\u00e7": "\u00e7\ud83c\udff0", "\u0130": "i"})"},
    {"SeparatorsAndSpecials", "{\"s\": \"\u2028\u2029\xEF\xBB\xBF\xEF\xBF\xBF\"}"},
    {"NestedForeignKeys",
     R"({"other_tool": {"a": {"b": [1, [2, [3, {}]], {"c": null}]}, "list": []},
         "flag": true, "off": false, "none": null})"},
    {"Floats",
     R"({"f": [0.1, 1.0, -0.0, 0.0, 1e16, 1e15, 1E5, 123.456, 1e-5, 0.0001, 0.00012,
              5e-324, 1.7976931348623157e308, 2.5e-7, 100.0, 3.141592653589793, 1e22,
              9007199254740993.0, 1e-400, 12345678901234567.0, -1.5e-10, 2e+3]})"},
    {"BigIntegers",
     R"({"i": [123456789012345678901234567890, -123456789012345678901234567890,
              18446744073709551615, 18446744073709551616, 9223372036854775807,
              9223372036854775808, -9223372036854775808, -9223372036854775809, -0, 0]})"},
    {"EmptyContainers", R"({"a": [], "b": {}, "c": "", "d": [[]], "e": [{}], "f": [[], {}]})"},
    {"EmptyTopLevel", "{}"},
    {"DeployPoints", R"({"deploy_points": [[100, 200], [300.5, 400], [-1, 0]]})"},
    {"DuplicateKeysKeepFirstPlaceLastValue", R"({"a": 1, "b": 2, "a": {"x": [3]}})"},
    {"ByteOrderMark", "\xEF\xBB\xBF{\"a\": 1}"},
    {"ForeignLayout", "{\n\t\"a\" :\r\n 1 ,\"b\":[ ] ,  \"c\" : { \"d\" :true}}\n\n"},
    {"TopLevelArray", R"([1, {"a": []}, "x"])"},
    {"DeepNesting", nested_arrays(100)},
};

// The parameterised tests run as Cases/PythonLayout, so the plain TESTs below can use the same
// suite name without a clash.
class PythonLayout : public ::testing::TestWithParam<LayoutCase> {};

// Both sides get the same input bytes. The script opens its file as utf-8-sig, which drops a
// leading byte order mark, so our parser has to accept and drop it too.
TEST_P(PythonLayout, WritesTheBytesThatPythonWrites) {
  const std::string expected = run_python(PYTHON_JSON_ROUND_TRIP, GetParam().input);
  EXPECT_EQ(write_python_json(parse_json_text(GetParam().input)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PythonLayout, ::testing::ValuesIn(LAYOUT_CASES),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(PythonLayout, RandomDecimalNumbersReadAndWriteAsPythonDoes) {
  // Decimal texts of every length and exponent: our reading (strtod) and repr must both agree
  // with Python's float() and repr().
  std::mt19937_64 generator(20240611);
  // With the leading digit this gives 2 to 21 significant digits. A double needs at most 17, so
  // the longer texts force the reader to round.
  std::uniform_int_distribution<int> digit_count(1, 20);
  std::uniform_int_distribution<int> digit(0, 9);
  // The mantissa stays below 10, so with exponent 307 the value stays below 1e308 and never
  // overflows, which the parser would refuse. The low end goes past the smallest subnormal, about
  // 4.9e-324, so some texts underflow to zero.
  std::uniform_int_distribution<int> exponent(-330, 307);
  std::string input = "{\"n\": [";
  for (int i = 0; i < 1500; ++i) {
    // The leading digit is always 1 to 9, since 1 + 0 % 9 and 1 + 9 % 9 both give 1. A zero there
    // would make the exponent say less about the size of the number.
    std::string mantissa = std::to_string(1 + digit(generator) % 9);
    const int count = digit_count(generator);
    for (int k = 0; k < count; ++k) mantissa += static_cast<char>('0' + digit(generator));
    if (i > 0) input += ", ";
    input += fmt::format("{}{}.{}e{}", i % 2 ? "-" : "", mantissa[0], mantissa.substr(1),
                         exponent(generator));
  }
  input += "]}";
  // The 1500 numbers go through as one document, so Python is started once rather than once per
  // number.
  EXPECT_EQ(write_python_json(parse_json_text(input)), run_python(PYTHON_JSON_ROUND_TRIP, input));
}

// Random bits spread the values over the whole exponent range, subnormals included, which random
// decimal texts do less evenly.
TEST(PythonFloatRepr, RandomBitPatternsMatchPythonRepr) {
  std::mt19937_64 generator(7);
  std::vector<double> values;
  while (values.size() < 3000) {
    const std::uint64_t bits = generator();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // Patterns with all exponent bits set are infinities or NaNs. They are dropped and the loop
    // draws again until 3000 finite values are found.
    if (std::isfinite(value)) values.push_back(value);
  }
  std::string hex_lines;
  std::string ours;
  for (double value : values) {
    // Hexadecimal floats carry the exact bits, 1.0 being 0x1p+0, so Python gets the same double
    // without relying on the decimal printing under test.
    hex_lines += fmt::format("{:a}\n", value);
    ours += python_float_repr(value) + "\n";
  }
  const std::string python = run_python(R"(
import sys
with open(sys.argv[1]) as f, open(sys.argv[2], "w", newline="\n") as out:
    for line in f:
        out.write(repr(float.fromhex(line.strip())) + "\n")
)",
                                        hex_lines);
  EXPECT_EQ(ours, python);
}

// The raw literal holds the JSON escape \n, which parses to a real newline in the string. It must
// come out as the escape again, even though the line end asked for is a carriage return and
// newline, and the empty object must stay on one line.
TEST(PythonLayout, LineEndGoesBetweenLinesOnlyAndNeverIntoStrings) {
  const Json object = parse_json_text(R"({"a": ["x\ny"], "b": {}})");
  EXPECT_EQ(write_python_json(object, "\r\n"),
            "{\r\n    \"a\": [\r\n        \"x\\ny\"\r\n    ],\r\n    \"b\": {}\r\n}");
}

// Raw text is kept just for integers that fit no 64-bit type. The value of "u" is 2^64 - 1, the
// last one that fits, so it stays an ordinary unsigned number.
TEST(RawNumbers, BigIntegersKeepTheirDigitsAndNothingElseIsRaw) {
  const Json object = parse_json_text(R"({"big": 123456789012345678901234567890, "f": 1.5,
                                          "u": 18446744073709551615})");
  EXPECT_EQ(raw_number_text(object["big"]), "123456789012345678901234567890");
  EXPECT_FALSE(raw_number_text(object["f"]));
  EXPECT_FALSE(raw_number_text(object["u"]));
  EXPECT_TRUE(object["u"].is_number_unsigned());
}

// The values are built directly, as the parser refuses such input before the writer could see it.
// The four strings are a byte that UTF-8 never uses, a lead byte with nothing after it, an encoded
// surrogate (U+D800) and an overlong form of the slash.
TEST(Writer, RefusesTextThatIsNotUtf8AndNonFiniteFloats) {
  EXPECT_THROW(write_python_json(Json{{"s", "\xff"}}), std::invalid_argument);
  EXPECT_THROW(write_python_json(Json{{"s", "\xc3"}}), std::invalid_argument);
  EXPECT_THROW(write_python_json(Json{{"s", "\xed\xa0\x80"}}), std::invalid_argument);
  EXPECT_THROW(write_python_json(Json{{"s", "\xc0\xaf"}}), std::invalid_argument);
  EXPECT_THROW(write_python_json(Json{{"f", std::numeric_limits<double>::infinity()}}),
               std::invalid_argument);
  EXPECT_THROW(write_python_json(Json{{"f", std::nan("")}}), std::invalid_argument);
}

// line and column count from 1. Both are 0 when the error carries no position.
struct BadTextCase {
  const char* name;
  std::string text;
  std::size_t line;
  std::size_t column;
};

// The column is where reading could not go on, not where the faulty value began. The unterminated
// text has 11 characters and is reported at 12, one past its end. The lone surrogate is reported
// at the closing quote, column 14, where its second half should have followed. 1e400 starts at
// column 7 but is reported at its last character, 11.
const BadTextCase BAD_TEXT_CASES[] = {
    {"Empty", "", 1, 1},
    {"TrailingComma", "{\n\"a\": 1,\n}", 3, 1},
    {"GarbageAfterObject", "{\"a\": 1} x", 1, 10},
    {"Unterminated", "{\"a\": [1, 2", 1, 12},
    {"NotUtf8", "{\"a\": \"\xff\"}", 1, 8},
    {"LoneSurrogate", R"({"a": "\ud800"})", 1, 14},
    {"Overflow", R"({"a": 1e400})", 1, 11},
    {"NaN", R"({"a": NaN})", 1, 7},
    {"LeadingZero", R"({"a": 01})", 1, 8},
    {"SingleQuotes", "{'a': 1}", 1, 2},
    {"TooDeep", nested_arrays(600), 0, 0},
};

class BadJsonText : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(BadJsonText, IsRefusedWithWhereTheFaultLies) {
  try {
    parse_json_text(GetParam().text);
    FAIL() << "parsed";
  } catch (const JsonSyntaxError& error) {
    EXPECT_EQ(error.line(), GetParam().line);
    EXPECT_EQ(error.column(), GetParam().column);
    // An error without a position, as for the text nested too deep, has no line to name, so its
    // message is left unchecked.
    if (GetParam().line > 0) {
      EXPECT_NE(std::string(error.what()).find(fmt::format("satır {}", GetParam().line)),
                std::string::npos)
          << error.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadJsonText, ::testing::ValuesIn(BAD_TEXT_CASES),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace ravelin::settings
