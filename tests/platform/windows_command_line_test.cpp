#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace ravelin::platform {
namespace {

struct QuoteCase {
  std::string arg;
  std::string quoted;
};

TEST(WindowsCommandLine, QuotesByTheRulesArgvParsingUndoes) {
  const QuoteCase cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      // Backslashes not before a quote stay single, also in a quoted argument.
      {"C:\\Program Files\\BlueStacks_nxt", "\"C:\\Program Files\\BlueStacks_nxt\""},
      {"C:\\dir\\", "C:\\dir\\"},
      // A trailing backslash inside quotes is doubled so it does not escape the closing quote.
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      // Backslashes before an inner quote are doubled, plus one for the quote.
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\\"b c", "\"a\\\\\\\\\\\"b c\""},
      {"Türkçe ğüşıöç", "\"Türkçe ğüşıöç\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;
}

TEST(WindowsCommandLine, JoinsQuotedArgumentsWithSingleBlanks) {
  EXPECT_EQ(windows_command_line(
                {"C:\\Windows\\System32\\tasklist.exe", "/FI", "IMAGENAME eq HD-Player.exe"}),
            "C:\\Windows\\System32\\tasklist.exe /FI \"IMAGENAME eq HD-Player.exe\"");
  EXPECT_EQ(windows_command_line({"", "x", ""}), "\"\" x \"\"");
  EXPECT_EQ(windows_command_line({}), "");
}

}  // namespace
}  // namespace ravelin::platform
