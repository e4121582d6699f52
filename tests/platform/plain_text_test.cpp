// The one trim and line splitter every subsystem reads device answers, files and fields with.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/plain_text.h"

namespace ravelin::testing {
namespace {

using namespace std::string_view_literals;

TEST(PlainText, TrimDropsEveryAsciiWhiteSpaceAtBothEndsOnly) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {" \t127.0.0.1:5555 \r\n", "127.0.0.1:5555"},
      {"a b", "a b"},
      {"   ", ""},
      {"", ""},
      {"\v\f1\f\v", "1"},
      {"\r\n1234\r\n", "1234"},
      {"x\0"sv, "x\0"sv},  // a NUL is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << "'" << c.text << "'";
}

TEST(PlainText, WhiteSpaceIsTheSixAsciiBlanks) {
  for (char c : std::string(" \t\n\r\v\f")) EXPECT_TRUE(is_whitespace(c)) << int{c};
  for (char c : std::string("a0_\x85\xa0")) EXPECT_FALSE(is_whitespace(c)) << int{c};
  EXPECT_FALSE(is_whitespace('\0'));
}

TEST(PlainText, LinesEndInLineFeedWithOrWithoutCarriageReturn) {
  using Lines = std::vector<std::string_view>;
  const struct {
    std::string_view text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\r", {"a"}},
      {"a\rb\n", {"a\rb"}},  // only a carriage return at a line's end goes
      {"a\r\r\n", {"a\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << "'" << c.text << "'";
}

}  // namespace
}  // namespace ravelin::testing
