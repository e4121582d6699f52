// Version texts as values: how they read, and how they order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gui_adb/update/version_tuple.h"

namespace ravelin::update {
namespace {

struct Reading {
  const char* text;
  VersionValue expected;
};

TEST(VersionTuple, ReadsDottedWholeNumbersAndAnythingElseAsZero) {
  const Reading cases[] = {
      {"1.0.0", {1, 0, 0}},
      {"2", {2}},
      {"1.10", {1, 10}},
      {" 1.2.3\n", {1, 2, 3}},  // blanks at the ends do not count
      {"01.002", {1, 2}},
      {"1..2", {0}},
      {"1.", {0}},
      {".1", {0}},
      {"", {0}},
      {"   ", {0}},
      {"1.0-beta", {0}},
      {"v1.0", {0}},
      {"-1.0", {0}},
      {"+1.0", {0}},
      {"1. 2", {0}},
      {"١.٢", {0}},  // only ASCII digits are whole numbers here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The stream part runs only on failure and prints the value as read, next to the text from the
    // trace.
    EXPECT_EQ(_version_tuple(c.text), c.expected) << _version_tuple(c.text).text();
  }
}

TEST(VersionTuple, ValuesThatAreNotTextAreZero) {
  // A number is not taken as its printed form: 2 does not become {2}, and 1.5 does not become {1,
  // 5}. The JSON string "1.2" below is read like plain text.
  for (const auto& value : {nlohmann::json(2), nlohmann::json(1.5), nlohmann::json(nullptr),
                            nlohmann::json::array({1, 0}), nlohmann::json::object()}) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(_version_tuple(value), VersionValue({0}));
  }
  EXPECT_EQ(_version_tuple(nlohmann::json("1.2")), VersionValue({1, 2}));
}

TEST(VersionTuple, OrdersElementByElementWithTheShorterPrefixSmaller) {
  // Elements compare as numbers, so 1.9 comes before 1.10 and 2 before 10. Length counts too: 1,
  // 1.0 and 1.0.0 are three different values, not one version written three ways.
  const char* ascending[] = {"0",     "0.9.9", "1",   "1.0",  "1.0.0", "1.0.0.1",
                             "1.0.1", "1.1",   "1.9", "1.10", "2",     "10"};
  // Stopping at i + 1 keeps the right-hand neighbour inside the array; 12 texts give 11 pairs,
  // each compared in both directions.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
    EXPECT_LT(_version_tuple(ascending[i]), _version_tuple(ascending[i + 1]));
    EXPECT_GT(_version_tuple(ascending[i + 1]), _version_tuple(ascending[i]));
  }
  EXPECT_EQ(_version_tuple("1.0.0"), _version_tuple("1.00.000"));
}

TEST(VersionTuple, NumbersBeyondSixtyFourBitsStillCompareExactly) {
  // Wrapping at 64 bits would turn 2^64 into 0 and put it below max64; capping would make the two
  // larger values equal.
  const auto big = _version_tuple("1.18446744073709551616");     // 2^64
  const auto bigger = _version_tuple("1.18446744073709551617");  // 2^64 + 1
  const auto max64 = _version_tuple("1.18446744073709551615");   // 2^64 - 1
  EXPECT_LT(max64, big);
  EXPECT_LT(big, bigger);
  EXPECT_EQ(big.text(), "1.18446744073709551616");
  // Comparing digits as text would fail here, since 9 sorts after 1 although the second number is
  // larger.
  EXPECT_LT(_version_tuple("99999999999999999999999999"),
            _version_tuple("100000000000000000000000000"));
}

}  // namespace
}  // namespace ravelin::update
