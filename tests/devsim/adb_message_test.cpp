/*
 * Checks the ADB wire format in both directions, without sockets. Messages are encoded to bytes,
 * fed to a parser in pieces of various sizes, and compared with what comes out. Broken headers are
 * made by patching a valid one, and must be refused before a payload arrives. The encoder is also
 * compared with bytes written out by hand, because a round trip alone would miss an error that
 * both directions share.
 */
#include "devsim/adb_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace devsim::adb {
namespace {

struct ValidCase {
  const char* name;
  Message message;
};

// The length 15 is 14 characters plus the NUL, which a plain literal would lose. The last payload
// is exactly as long as the limit allows; a length one higher is refused in a test further down.
std::vector<ValidCase> valid_cases() {
  return {
      {"connect_with_banner", {A_CNXN, VERSION_SKIP_CHECKSUM, 1 << 20, "host::features=shell_v2"}},
      {"okay_without_payload", {A_OKAY, 7, 3, ""}},
      {"open_with_nul", {A_OPEN, 5, 0, std::string("exec:screencap\0", 15)}},
      {"write_at_the_limit", {A_WRTE, 1, 2, std::string(MAX_PAYLOAD, '\xAB')}},
  };
}

// Feeds `bytes` in pieces of `piece` bytes and collects every message.
std::vector<Message> parse_in_pieces(const std::string& bytes, std::size_t piece) {
  MessageParser parser;
  std::vector<Message> messages;
  // `piece` must be at least 1, or the loop would not advance. substr shortens the last piece by
  // itself. The parser is emptied after each feed, since one piece may complete several messages.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    parser.feed(std::string_view(bytes).substr(at, piece));
    while (auto message = parser.next()) messages.push_back(std::move(*message));
  }
  // Nothing may be left over once the last message is out.
  EXPECT_EQ(parser.pending(), 0u);
  return messages;
}

TEST(AdbMessageParser, ValidMessagesSurviveAnySplitOfTheBytes) {
  for (const auto& c : valid_cases()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = encode_message(c.message, false);
    ASSERT_EQ(bytes.size(), HEADER_SIZE + c.message.payload.size());
    // The header has 24 bytes: 23 stops one byte before its end, and 25 takes the first payload
    // byte along with it. 4096 cuts the large payload many times.
    for (std::size_t piece :
         {bytes.size(), std::size_t{1}, std::size_t{23}, std::size_t{25}, std::size_t{4096}}) {
      SCOPED_TRACE(piece);
      auto messages = parse_in_pieces(bytes, piece);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].command, c.message.command);
      EXPECT_EQ(messages[0].arg0, c.message.arg0);
      EXPECT_EQ(messages[0].arg1, c.message.arg1);
      EXPECT_EQ(messages[0].payload, c.message.payload);
    }
  }
}

TEST(AdbMessageParser, SeveralMessagesInOneReadComeOutInOrder) {
  std::string bytes;
  for (const auto& c : valid_cases()) bytes += encode_message(c.message, false);
  auto messages = parse_in_pieces(bytes, bytes.size());
  ASSERT_EQ(messages.size(), valid_cases().size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].command, valid_cases()[i].message.command);
    EXPECT_EQ(messages[i].payload.size(), valid_cases()[i].message.payload.size());
  }
}

TEST(AdbMessageParser, ShortReadsWaitForTheRestWithoutInventingAMessage) {
  const std::string bytes = encode_message({A_WRTE, 1, 2, "hello"}, false);
  MessageParser parser;
  // The three feeds bring 23, 3 and 3 bytes: first an incomplete header, then the rest of it with
  // "he", and at last "llo".
  parser.feed(std::string_view(bytes).substr(0, HEADER_SIZE - 1));
  EXPECT_FALSE(parser.next());
  parser.feed(std::string_view(bytes).substr(HEADER_SIZE - 1, 3));
  EXPECT_FALSE(parser.next());  // header complete, payload not
  parser.feed(std::string_view(bytes).substr(HEADER_SIZE + 2));
  auto message = parser.next();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->payload, "hello");
  EXPECT_FALSE(parser.next());
}

// Builds headers the encoder would not produce by overwriting two little-endian words of a valid
// one, the length at byte 12 and the magic at byte 20. A length of 0xFFFFFFF0 is stored as F0 FF
// FF FF.
std::string header_with(std::uint32_t command, std::uint32_t length, std::uint32_t magic) {
  std::string header = encode_header(command, 0, 0, "", false);
  for (int i = 0; i < 4; ++i) {
    header[12 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    header[20 + i] = static_cast<char>((magic >> (8 * i)) & 0xFF);
  }
  return header;
}

TEST(AdbMessageParser, RejectsBadHeadersBeforeReadingAPayload) {
  struct Case {
    const char* name;
    std::string header;
    const char* error_part;
  };
  // A valid magic is the command with all bits flipped. The HTTP text has 27 bytes, enough to be
  // read as a full header, and fails on the same check. The two length cases carry a correct
  // magic, so that the length is what gets refused.
  const std::vector<Case> cases = {
      {"magic_not_the_inverse", header_with(A_OKAY, 0, A_OKAY), "bad magic"},
      {"text_instead_of_a_header", std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "bad magic"},
      {"length_one_above_the_limit",
       header_with(A_WRTE, static_cast<std::uint32_t>(MAX_PAYLOAD + 1), A_WRTE ^ 0xFFFFFFFFu),
       "exceeds"},
      {"length_near_four_gigabytes", header_with(A_WRTE, 0xFFFFFFF0u, A_WRTE ^ 0xFFFFFFFFu),
       "exceeds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageParser parser;
    parser.feed(c.header);
    try {
      // No payload follows the header, so the error has to come from the header alone.
      parser.next();
      ADD_FAILURE() << "no error";
    } catch (const ProtocolError& error) {
      EXPECT_NE(std::string(error.what()).find(c.error_part), std::string::npos) << error.what();
    }
    // Nothing was reserved for the announced payload.
    EXPECT_LT(parser.pending(), 64u);
  }
}

TEST(AdbMessageParser, ASmallerLimitIsEnforced) {
  MessageParser parser(4096);
  // One byte above the limit given to the constructor, though far below MAX_PAYLOAD.
  parser.feed(encode_message({A_WRTE, 1, 2, std::string(4097, 'x')}, false));
  EXPECT_THROW(parser.next(), ProtocolError);
}

TEST(AdbMessageEncoding, HeaderWordsAreLittleEndianWithInverseMagic) {
  // The checksum is the sum of the payload bytes: 0x61 + 0x62 = 0xC3. The magic flips each byte of
  // the command, so 0x43 becomes 0xBC. The explicit 24 below is needed because the literal
  // contains NUL bytes.
  const std::string bytes = encode_message({A_CNXN, 0x01000001, 0x00100000, "ab"}, true);
  const std::string expected_header(
      "\x43\x4E\x58\x4E"   // CNXN
      "\x01\x00\x00\x01"   // version
      "\x00\x00\x10\x00"   // 1 MiB
      "\x02\x00\x00\x00"   // length
      "\xC3\x00\x00\x00"   // 'a' + 'b'
      "\xBC\xB1\xA7\xB1",  // ~CNXN
      24);
  EXPECT_EQ(bytes.substr(0, 24), expected_header);
  EXPECT_EQ(bytes.substr(24), "ab");
  // Without checksums the field is 0.
  EXPECT_EQ(encode_message({A_CNXN, 0, 0, "ab"}, false).substr(16, 4), std::string(4, '\0'));
}

TEST(AdbMessageEncoding, CommandNamesForLogs) {
  EXPECT_EQ(command_name(A_CLSE), "CLSE");
  // A command without a known name is printed as its number in hex, so that a log line can still
  // show it.
  EXPECT_EQ(command_name(0x12345678), "0x12345678");
}

}  // namespace
}  // namespace devsim::adb
