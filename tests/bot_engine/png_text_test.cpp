// The screen size recorded in a template's PNG text chunk: written so that decoders still read
// the image, read back, and absent or damaged as "unknown".
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "bot_engine_adb/png_text.h"
#include "tests/support/temp_folder.h"

namespace ravelin {
namespace {

using ravelin::testing::TempFolder;

// Noise instead of a flat colour, so that a damaged or shifted pixel shows up in a comparison. The
// size is 23 wide and 14 high, as `cv::Mat` takes rows first.
cv::Mat sample_image() {
  cv::Mat image(14, 23, CV_8UC3);
  cv::randu(image, 0, 255);
  return image;
}

// The string is only a byte container; building it from iterators keeps the zero bytes that a PNG
// contains.
std::string plain_png(const cv::Mat& image) {
  std::vector<uchar> bytes;
  EXPECT_TRUE(cv::imencode(".png", image, bytes));
  return {bytes.begin(), bytes.end()};
}

// The search resumes one byte after each hit, so overlapping hits count as well.
std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++count;
  return count;
}

TEST(PngTextTest, TheRecordedSizeTravelsWithTheFileAndThePixelsStayTheSame) {
  TempFolder folder;
  const cv::Mat image = sample_image();
  const std::string bytes = encode_template_png(image, {1600, 900});
  const std::filesystem::path path = folder.path() / "saldir_ana.png";
  // Binary mode keeps newline bytes untranslated. The temporary stream closes at the end of the
  // statement, so the file is complete before it is read back.
  std::ofstream(path, std::ios::binary) << bytes;

  EXPECT_EQ(recorded_screen_size(path), cv::Size(1600, 900));
  const cv::Mat decoded =
      cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
  // Sizes come first, because `cv::norm` throws when they differ. NORM_INF is the largest single
  // difference, so 0 means that every pixel is equal.
  ASSERT_EQ(decoded.size(), image.size());
  EXPECT_EQ(cv::norm(decoded, image, cv::NORM_INF), 0.0);
}

TEST(PngTextTest, TheChunkIsAValidTextChunkRightAfterTheHeader) {
  // The length 23 is 14 bytes of key, 1 NUL and 8 bytes of value. With 4 bytes each for length,
  // type and CRC the chunk takes 35, which is passed explicitly because the first NUL would
  // otherwise end the string. The literal is split after the key's NUL, since `\0` followed
  // directly by "1600" would be read as the octal escape `\016`.
  const std::string bytes = with_png_text(plain_png(sample_image()), "ravelin:screen", "1600x900");
  // Signature (8) + IHDR (25), then length 23, "tEXt", key NUL value, and zlib's CRC-32 of it.
  const std::string expected_chunk = std::string(
      "\0\0\0\x17tEXtravelin:screen\0"
      "1600x900\xcc\xe3\xd8\x58",
      35);
  // Offset 33 is the first byte after signature and IHDR.
  EXPECT_EQ(bytes.substr(33, expected_chunk.size()), expected_chunk);
}

// Reading back the new value would also work with a stale chunk left behind it, so the key's
// occurrences are counted too. Text under another key survives both writes.
TEST(PngTextTest, WritingAgainReplacesTheValueAndKeepsOtherText) {
  std::string bytes = with_png_text(plain_png(sample_image()), "Comment", "kept");
  bytes = with_png_text(bytes, "ravelin:screen", "1600x900");
  bytes = with_png_text(bytes, "ravelin:screen", "1280x720");
  EXPECT_EQ(png_text(bytes, "ravelin:screen"), "1280x720");
  EXPECT_EQ(png_text(bytes, "Comment"), "kept");
  EXPECT_EQ(occurrences(bytes, "ravelin:screen"), 1U);
}

TEST(PngTextTest, FilesWithoutAUsableRecordAreUnknown) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string plain = plain_png(sample_image());
  // "other key" holds a well-formed size, so the key has to match as well as the value. "cut
  // short" ends 12 bytes into the 25-byte IHDR chunk, before any text could follow.
  const std::vector<Case> cases = {
      {"plain PNG", plain},
      {"other key", with_png_text(plain, "Comment", "1600x900")},
      {"not a size", with_png_text(plain, "ravelin:screen", "büyük")},
      {"zero width", with_png_text(plain, "ravelin:screen", "0x900")},
      {"cut short", plain.substr(0, 20)},
      {"not a PNG", "GIF89a not really"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = folder.path() / "t.png";
    // The same path is reused, so truncation has to clear the longer content of the case before.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(recorded_screen_size(path), std::nullopt) << c.name;
  }
  // A file that does not exist is also "unknown", not an error.
  EXPECT_EQ(recorded_screen_size(folder.path() / "missing.png"), std::nullopt);
}

// The whole text has to match: a lowercase x, digits alone on both sides, and nothing before or
// after, so a sign, a fraction or a trailing space is refused. Width comes first in both
// directions.
TEST(PngTextTest, SizesParseOnlyAsTwoPositiveWholeNumbers) {
  struct Case {
    const char* text;
    std::optional<cv::Size> size;
  };
  const Case cases[] = {{"1600x900", cv::Size(1600, 900)},
                        {"1x1", cv::Size(1, 1)},
                        {"1600X900", std::nullopt},
                        {"1600x", std::nullopt},
                        {"x900", std::nullopt},
                        {"-1600x900", std::nullopt},
                        {"+1600x900", std::nullopt},
                        {"1600x900 ", std::nullopt},
                        {"16.5x900", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_screen_size(c.text), c.size) << c.text;
  EXPECT_EQ(screen_size_text({1280, 720}), "1280x720");
}

// PNG limits a keyword to 79 bytes, so 80 is the first length refused. A NUL separates key and
// value in the chunk, so the value may not contain one; the explicit length 3 keeps it in the test
// string.
TEST(PngTextTest, UnstorableInputIsRefused) {
  const std::string plain = plain_png(sample_image());
  EXPECT_THROW(with_png_text("not a png", "ravelin:screen", "1x1"), std::invalid_argument);
  EXPECT_THROW(with_png_text(plain, "", "1x1"), std::invalid_argument);
  EXPECT_THROW(with_png_text(plain, std::string(80, 'k'), "1x1"), std::invalid_argument);
  EXPECT_THROW(with_png_text(plain, "bad\nkey", "1x1"), std::invalid_argument);
  EXPECT_THROW(with_png_text(plain, "ravelin:screen", std::string("a\0b", 3)),
               std::invalid_argument);
  // An IEND chunk is 12 bytes: length, type and CRC of 4 each, with no data. Cutting 12 bytes
  // removes exactly that chunk.
  EXPECT_THROW(with_png_text(plain.substr(0, plain.size() - 12), "k", "v"),
               std::invalid_argument);  // no IEND
}

}  // namespace
}  // namespace ravelin
