// The version record: the members read, their defaults, and the bodies refused.
#include <gtest/gtest.h>

#include "gui_adb/update/version_record.h"

namespace ravelin::update {
namespace {

// The array under "notes" and the number under "version_name" show that the type rules apply to
// the members read, not to the rest. In the raw string \n is a JSON escape, so the signature
// expected holds a real line break.
TEST(VersionRecord, ReadsTheThreeMembersAndIgnoresOthers) {
  const auto record = parse_version_record(
      R"({"version": "1.2.0", "download_url": "https://x/a.zip", "minisig": "sig\ntext",
          "notes": [1, 2], "version_name": 5})");
  EXPECT_EQ(record.version, "1.2.0");
  EXPECT_EQ(record.download_url, "https://x/a.zip");
  ASSERT_TRUE(record.minisig.has_value());
  EXPECT_EQ(*record.minisig, "sig\ntext");
}

TEST(VersionRecord, MissingMembersTakeTheirDefaults) {
  // An empty object is a valid record. A missing minisig stays an empty optional, so it can be
  // told apart from a signature that is present but empty.
  const auto record = parse_version_record("{}");
  EXPECT_EQ(record.version, "0.0.0");
  EXPECT_EQ(record.download_url, "");
  EXPECT_FALSE(record.minisig.has_value());
}

TEST(VersionRecord, RefusesBodiesThatAreNoObjectOrHoldMembersOfAnotherType) {
  const char* bodies[] = {
      "",
      "not json",
      "{\"version\": \"1.1\"",  // cut short
      "[]",
      "\"1.1\"",
      "null",
      R"({"version": 2, "download_url": "https://x/a.zip"})",
      R"({"version": "1.1", "download_url": 7})",
      R"({"version": "1.1", "download_url": null})",
      R"({"version": "1.1", "download_url": "https://x/a.zip", "minisig": ["a"]})",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    // Only std::runtime_error or a type derived from it passes; any other exception fails the body
    // named in the trace.
    EXPECT_THROW(parse_version_record(body), std::runtime_error);
  }
}

TEST(VersionRecord, DeeplyNestedBodiesAreReadWithoutCrashing) {
  // The brackets balance and sit under a member that is not read, so the text is valid and the
  // defaults come back. The unclosed run further down must end in an exception, not in an
  // exhausted stack.
  const std::string deep = "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  const auto record = parse_version_record(deep);
  EXPECT_EQ(record.version, "0.0.0");
  EXPECT_THROW(parse_version_record(std::string(100000, '[')), std::runtime_error);
}

}  // namespace
}  // namespace ravelin::update
