/*
 * Checks the text layer of the ADB host protocol and the shell command lines built beside it,
 * without a socket or a server: the calls take plain values and either return one or throw.
 * Framing, length, status and device list cases pin exact bytes, and malformed replies have to
 * raise ProtocolFault. Arguments that cannot be sent raise std::invalid_argument instead, so a
 * caller can tell its own mistake from a bad peer. The tests share no state and can run in any
 * order.
 */
#include "adb_bridge/host_protocol.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ravelin::host_protocol {
namespace {

using ::testing::HasSubstr;

TEST(EncodeRequest, FramesWithLowercaseHexLength) {
  // The prefix counts the service text and not itself: "host:version" has 12 characters, which
  // gives 000c.
  EXPECT_EQ(encode_request("host:version"), "000chost:version");
  EXPECT_EQ(encode_request(std::string(0x1ab, 'a')), "01ab" + std::string(0x1ab, 'a'));
  EXPECT_EQ(encode_request(std::string(MAX_FRAME_LENGTH, 'b')).substr(0, 4), "ffff");
}

TEST(EncodeRequest, RejectsEmptyAndOversizedServices) {
  EXPECT_THROW(encode_request(""), std::invalid_argument);
  // One character more would make the length 0x10000, which needs a fifth hex digit.
  EXPECT_THROW(encode_request(std::string(MAX_FRAME_LENGTH + 1, 'b')), std::invalid_argument);
}

TEST(ParseHexLength, AcceptsFourHexDigitsOfEitherCase) {
  struct Case {
    const char* field;
    std::size_t value;
  };
  // The encoder writes lowercase digits, but the parser also takes uppercase and mixed ones, so
  // 1a2B reads as 0x1a2b.
  for (auto c : {Case{"0000", 0}, Case{"000c", 12}, Case{"00ff", 255}, Case{"00FF", 255},
                 Case{"ffff", 0xffff}, Case{"1a2B", 0x1a2b}}) {
    EXPECT_EQ(parse_hex_length(c.field), c.value) << c.field;
  }
}

TEST(ParseHexLength, RejectsAnythingElse) {
  // A lenient reader such as strtoul would take the blank, the signs and the 0x prefix, so each of
  // the four characters has to be a hex digit itself. The explicit length 4 keeps the NUL bytes,
  // which would otherwise end the string at once.
  for (std::string field :
       std::vector<std::string>{"", "12", "123", "12345", "00g0", " 12f", "-001", "0x10", "+fff",
                                std::string("\0\0\0\0", 4)}) {
    EXPECT_THROW(parse_hex_length(field), ProtocolFault) << printable(field);
  }
}

TEST(ParseStatus, NamesTheUnexpectedBytes) {
  EXPECT_EQ(parse_status("OKAY"), Status::okay);
  EXPECT_EQ(parse_status("FAIL"), Status::fail);
  struct Case {
    std::string field;
    const char* shown;
  };
  // The comparison is exact, so lowercase okay is refused. Unprintable bytes appear as \x escapes
  // in the message, which keeps a binary reply readable in a log.
  for (const auto& c :
       {Case{"OKAX", "'OKAX'"}, Case{"okay", "'okay'"},
        Case{std::string("\x00\x01Hi", 4), "'\\x00\\x01Hi'"}, Case{"HTTP", "'HTTP'"}}) {
    try {
      parse_status(c.field);
      // Reached only when nothing was thrown. ADD_FAILURE records that and lets the remaining
      // cases run, where FAIL would leave the test.
      ADD_FAILURE() << "no error for " << c.shown;
    } catch (const ProtocolFault& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.shown));
    }
  }
}

TEST(ServerFailure, CarriesTheServersReason) {
  ServerFailure failure("host:transport:emulator-5554", "device offline");
  EXPECT_EQ(failure.reason(), "device offline");
  EXPECT_THAT(failure.what(), HasSubstr("device offline"));
  EXPECT_THAT(failure.what(), HasSubstr("host:transport:emulator-5554"));
}

TEST(ParseDeviceList, ReadsSerialsAndStatesInOrder) {
  // The state runs from the tab to the end of the line, so its blanks and brackets survive, while
  // a carriage return is dropped. The blank last line adds no device.
  auto devices = parse_device_list(
      "127.0.0.1:5555\tdevice\nemulator-5554\toffline\r\nR58M\tno permissions (udev)\n\n");
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].serial, "127.0.0.1:5555");
  EXPECT_EQ(devices[0].state, "device");
  EXPECT_EQ(devices[1].serial, "emulator-5554");
  EXPECT_EQ(devices[1].state, "offline");
  EXPECT_EQ(devices[2].state, "no permissions (udev)");
  EXPECT_TRUE(parse_device_list("").empty());
}

TEST(ParseDeviceList, RejectsLinesWithoutState) {
  // A blank does not separate serial from state, only a tab does. The next line has the tab but an
  // empty serial, which is refused too.
  EXPECT_THROW(parse_device_list("127.0.0.1:5555 device\n"), ProtocolFault);
  EXPECT_THROW(parse_device_list("\tdevice\n"), ProtocolFault);
}

TEST(ParseWmSize, OverrideWinsOverPhysical) {
  struct Case {
    const char* text;
    int width, height;
  };
  // The override wins in both orders, so taking the last size in the text would not be enough. The
  // final row has no newline at its end.
  for (auto c : {Case{"Physical size: 1600x900\n", 1600, 900},
                 Case{"Physical size: 1600x900\r\nOverride size: 1280x720\r\n", 1280, 720},
                 Case{"Override size: 1280x720\nPhysical size: 1600x900\n", 1280, 720},
                 Case{"Physical size: 1080x1920", 1080, 1920}}) {
    auto size = parse_wm_size(c.text);
    EXPECT_EQ(size.width, c.width) << c.text;
    EXPECT_EQ(size.height, c.height) << c.text;
  }
}

TEST(ParseWmSize, UnreadableOutputIsAnError) {
  // A partial match counts as unreadable: a lone width, a zero or negative side, a width too large
  // for a 32-bit int, or text left over after the height.
  for (const char* text :
       {"", "/system/bin/sh: wm: not found\n", "Physical size: 1600\n", "Physical size: 0x900\n",
        "Physical size: -5x9\n", "Physical size: 99999999999x9\n", "Physical size: 16x9x4\n"}) {
    EXPECT_THROW(parse_wm_size(text), std::runtime_error) << text;
  }
}

TEST(FormatCoordinate, PrintsWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  };
  // In binary 0.1 + 0.2 is slightly more than 0.3, so the value has to be rounded before its zeros
  // are cut. Rounding turns 1e-9 into 0, and negative zero loses its sign.
  for (auto c :
       {Case{100.0, "100"}, Case{100.5, "100.5"}, Case{0.1 + 0.2, "0.3"}, Case{-3.0, "-3"},
        Case{-0.0, "0"}, Case{1e-9, "0"}, Case{1234.25, "1234.25"}, Case{0.125, "0.125"}}) {
    EXPECT_EQ(format_coordinate(c.value), c.text) << c.value;
  }
  EXPECT_THROW(format_coordinate(std::nan("")), std::invalid_argument);
  EXPECT_THROW(format_coordinate(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

TEST(InputCommands, TapAndSwipeLines) {
  EXPECT_EQ(tap_command(10, 20), "input tap 10 20");
  EXPECT_EQ(tap_command(-1, 0), "input tap -1 0");
  // Durations go in as seconds and come out as whole milliseconds: 0.3 becomes 300, 0.0005 is half
  // a millisecond and becomes 1, and 1.2344 becomes 1234. Zero stays 0.
  EXPECT_EQ(swipe_command(100, 200, 300.5, 400, 0.3), "input swipe 100 200 300.5 400 300");
  EXPECT_EQ(swipe_command(1, 2, 3, 4, 0.0005), "input swipe 1 2 3 4 1");
  EXPECT_EQ(swipe_command(1, 2, 3, 4, 0), "input swipe 1 2 3 4 0");
  EXPECT_EQ(swipe_command(1, 2, 3, 4, 1.2344), "input swipe 1 2 3 4 1234");
}

TEST(InputCommands, SwipeRejectsUnusableDurations) {
  // 1e300 is finite, but its millisecond count fits no integer type, so it is refused like
  // infinity.
  for (double d : {-0.1, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_THROW(swipe_command(1, 2, 3, 4, d), std::invalid_argument) << d;
  }
  EXPECT_THROW(swipe_command(std::nan(""), 2, 3, 4, 0.2), std::invalid_argument);
}

}  // namespace
}  // namespace ravelin::host_protocol
