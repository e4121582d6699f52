/*
 * Feeds built raw and PNG captures to the decoders and compares the pictures with their source.
 * The parameterised tests cover the raw formats with both header lengths and both channel orders;
 * the others cover exact 565 values, header limits and broken streams. The kind of error matters:
 * a stream that stops early raises TruncatedCapture, while one that cannot be a raw capture raises
 * MalformedCapture.
 */
#include <cstdint>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "adb_bridge/screencap_png.h"
#include "adb_bridge/screencap_raw.h"
#include "tests/adb_host_client/screencap_frames.h"

namespace ravelin::screencap {
namespace {

using ravelin::testing::png_capture;
using ravelin::testing::raw_capture;
using ravelin::testing::raw_header;
using ravelin::testing::sample_rgb;
using ::testing::HasSubstr;

// NORM_INF is the largest single difference over all pixels and channels, so one wrong sample is
// enough to fail a check.
double max_difference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

struct FormatCase {
  std::uint32_t format;
  bool colour_space;
  double tolerance;  // RGB_565 keeps 5 or 6 bits of each channel
};

class RawFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RawFormats, DecodesToTheSameRgbPicture) {
  const auto c = GetParam();
  cv::Mat expected = sample_rgb(5, 3);
  cv::Mat got = decode_raw(raw_capture(expected, c.format, c.colour_space));
  ASSERT_EQ(got.type(), CV_8UC3);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_LE(max_difference(got, expected), c.tolerance);
}

TEST_P(RawFormats, DecodesStraightToBgrAsTheRgbPictureConverted) {
  const auto c = GetParam();
  const auto stream = raw_capture(sample_rgb(5, 3), c.format, c.colour_space);
  cv::Mat expected;
  // Both sides decode the same stream, so the bits that format 4 loses are lost equally and the
  // comparison can be exact.
  cv::cvtColor(decode_raw(stream), expected, cv::COLOR_RGB2BGR);
  cv::Mat got = decode_raw(stream, ChannelOrder::bgr);
  ASSERT_EQ(got.type(), CV_8UC3);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(max_difference(got, expected), 0);
}

// Format 4 drops the low three bits of red and blue, so a channel can move by up to 7: a value of
// 7 is stored as 0. The other formats keep all eight bits and allow no difference.
INSTANTIATE_TEST_SUITE_P(EveryFormatBothHeaders, RawFormats,
                         ::testing::Values(FormatCase{1, true, 0}, FormatCase{1, false, 0},
                                           FormatCase{2, true, 0}, FormatCase{2, false, 0},
                                           FormatCase{3, true, 0}, FormatCase{3, false, 0},
                                           FormatCase{4, true, 7}, FormatCase{4, false, 7},
                                           FormatCase{5, true, 0}, FormatCase{5, false, 0}));

TEST(RawCapture, Rgb565WidensToFullRange) {
  struct Case {
    std::uint16_t value;
    cv::Vec3b rgb;
  };
  // Widening repeats a channel's top bits in its low ones, so full scale reaches 255. For 0x8410
  // the fields are 16, 32 and 16: 16 gives 128 + 4 = 132 and 32 gives 128 + 2 = 130.
  const Case cases[] = {{0xffff, {255, 255, 255}}, {0xf800, {255, 0, 0}},     {0x07e0, {0, 255, 0}},
                        {0x001f, {0, 0, 255}},     {0x8410, {132, 130, 132}}, {0x0000, {0, 0, 0}}};
  // One row of six pixels at two bytes each after the 12-byte header, 24 bytes in all.
  auto stream = raw_header(std::size(cases), 1, 4);
  for (auto c : cases) {
    stream.push_back(static_cast<std::uint8_t>(c.value & 0xff));
    stream.push_back(static_cast<std::uint8_t>(c.value >> 8));
  }
  cv::Mat got = decode_raw(stream);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    EXPECT_EQ(got.at<cv::Vec3b>(0, i), cases[i].rgb) << "value " << cases[i].value;
  }
}

TEST(RawCapture, CutShortStreamIsAnErrorNamingTheCounts) {
  auto full = raw_capture(sample_rgb(4, 2), 1, true);  // 16 + 32 bytes
  // The cuts fall inside the 16-byte header, twice within the pixels, and one byte before the end.
  // A cut at 44 would not do, because 12 + 32 bytes is also the length of a complete capture with
  // the short header.
  for (std::size_t keep : {std::size_t{12}, std::size_t{20}, std::size_t{40}, full.size() - 1}) {
    std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<long>(keep));
    try {
      decode_raw(cut);
      ADD_FAILURE() << "no error with " << keep << " bytes";
    } catch (const TruncatedCapture& e) {
      EXPECT_THAT(e.what(), HasSubstr("capture cut short: got " + std::to_string(keep) + " of 48"));
    }
  }
}

TEST(RawCapture, StreamsThatAreNoRawCaptureAreMalformed) {
  auto valid = raw_capture(sample_rgb(4, 2), 1, true);
  // A surplus byte makes the stream malformed and not truncated, since more data could never
  // complete it.
  auto too_long = valid;
  too_long.push_back(0);
  std::string text = "/system/bin/sh: screencap: not found\n";
  // The streams of 0 and 3 bytes are too short for a header and count as malformed, not as cut
  // short. The shell's error text is long enough, but its letters read as absurd sizes.
  const std::vector<std::vector<std::uint8_t>> streams = {
      {},
      {1, 2, 3},
      std::vector<std::uint8_t>(text.begin(), text.end()),
      too_long,
      raw_header(0, 900, 1),
      raw_header(1600, 0, 1),
      raw_header(0xffffffff, 0xffffffff, 1),  // the product overflows 32 and 64 bits
      raw_header(MAX_SIDE + 1, 10, 1),
      raw_header(1600, 900, 0),
      raw_header(1600, 900, 6),
      raw_header(1600, 900, 0x10000001),
  };
  for (std::size_t i = 0; i < streams.size(); ++i) {
    EXPECT_THROW(decode_raw(streams[i]), MalformedCapture) << "stream " << i;
  }
}

TEST(RawCapture, HeaderGivesThePixelByteCount) {
  // The header is parsed without any pixels behind it, so the byte count comes from width, height
  // and format alone.
  auto h = parse_raw_header(raw_header(1600, 900, 1));
  EXPECT_EQ(h.width, 1600u);
  EXPECT_EQ(h.height, 900u);
  EXPECT_EQ(h.pixel_bytes, 1600u * 900u * 4u);
  // The largest side is itself accepted. Widening to size_t comes before the products, so the
  // expected count is not worked out in a narrower type.
  EXPECT_EQ(parse_raw_header(raw_header(MAX_SIDE, MAX_SIDE, 4)).pixel_bytes,
            std::size_t{MAX_SIDE} * MAX_SIDE * 2);
}

TEST(PngCapture, DecodesToRgb) {
  cv::Mat expected = sample_rgb(7, 4);
  cv::Mat got = decode_png(png_capture(expected));
  ASSERT_EQ(got.type(), CV_8UC3);
  EXPECT_EQ(max_difference(got, expected), 0);
}

TEST(PngCapture, IncompleteOrForeignStreamsAreErrors) {
  auto png = png_capture(sample_rgb(7, 4));
  // A PNG closes with a 12-byte end chunk, so losing 5 bytes already breaks it.
  std::vector<std::uint8_t> cut(png.begin(), png.end() - 5);
  std::vector<std::uint8_t> no_end(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  // Signature and end chunk intact, the picture's chunks scrambled.
  auto scrambled = png;
  // Skips the 8-byte signature and stops before the last 12 bytes, the end chunk, so the stream
  // still looks complete from both ends and only decoding can reveal the damage.
  for (std::size_t i = 8; i + 12 < scrambled.size(); ++i) scrambled[i] ^= 0x5a;
  auto raw = raw_capture(sample_rgb(7, 4), 1, true);
  struct Case {
    std::vector<std::uint8_t> stream;
    const char* message;
  };
  // An empty stream has no signature and is reported as not a PNG, rather than as cut short.
  const Case cases[] = {{cut, "cut short"},
                        {no_end, "cut short"},
                        {scrambled, "does not decode"},
                        {raw, "not a PNG"},
                        {{}, "not a PNG"}};
  for (const auto& c : cases) {
    try {
      decode_png(c.stream);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace ravelin::screencap
