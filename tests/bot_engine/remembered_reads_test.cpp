// Reading each distinct picture once: a repeat of equal pixels in the same mode is answered
// from memory, anything else reaches the reader.
#include "bot_engine_adb/remembered_reads.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/counting_ocr.h"

namespace ravelin {
namespace {

using testing::CountingReader;

// Twenty rows by thirty columns, one byte per pixel. The cases below depend on these sizes.
cv::Mat grey(int shade) { return cv::Mat(20, 30, CV_8UC1, cv::Scalar(shade)); }

struct SecondRead {
  std::string name;
  std::function<std::string(OcrReader&)> read;
  bool from_memory;
};

// Each case first reads `first` as digits, then makes a second read through the same
// RememberedReads. The reader's count and the answer show whether that second read reached the
// reader.
TEST(RememberedReads, OnlyEqualPixelsInTheSameModeAreAnsweredFromMemory) {
  const cv::Mat first = grey(7);
  const SecondRead cases[] = {
      {"the same picture", [&](OcrReader& r) { return r.digits(first); }, true},
      {"equal pixels elsewhere in memory", [&](OcrReader& r) { return r.digits(first.clone()); },
       true},
      {"equal pixels cut from a larger picture",
       [&](OcrReader& r) {
         // The cut-out is a view into a 50-byte-wide picture, so its rows are not contiguous as
         // those of `first` are. Its pixels must be compared row by row, without the surrounding
         // 9s.
         cv::Mat larger(40, 50, CV_8UC1, cv::Scalar(9));
         first.copyTo(larger(cv::Rect(5, 5, 30, 20)));
         return r.digits(larger(cv::Rect(5, 5, 30, 20)));
       },
       true},
      {"one pixel other",
       [&](OcrReader& r) {
         cv::Mat other = first.clone();
         // Row 19, column 29 is the last pixel, so a comparison that stopped early would miss this
         // change.
         other.at<uchar>(19, 29) = 8;
         return r.digits(other);
       },
       false},
      {"another size", [&](OcrReader& r) { return r.digits(cv::Mat(20, 31, CV_8UC1, 7)); }, false},
      {"the same bytes as colour",
       [&](OcrReader& r) { return r.digits(cv::Mat(20, 10, CV_8UC3, cv::Scalar::all(7))); }, false},
      {"free text of the same picture", [&](OcrReader& r) { return r.text(first); }, false},
  };
  for (const SecondRead& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that the counts start at zero and nothing is remembered from
    // the case before.
    CountingReader reader;
    RememberedReads reads(reader);
    const std::string answer = reads.digits(first);
    const std::string again = c.read(reads);
    EXPECT_EQ(reader.reads, c.from_memory ? 1 : 2);
    // This works because the reader numbers its answers: a second real read gives a different
    // string even for equal pixels.
    EXPECT_EQ(again == answer, c.from_memory);
    EXPECT_EQ(reads.reads(), static_cast<std::size_t>(reader.reads));
  }
}

TEST(RememberedReads, AFailedReadIsTriedAgainAndWholeScreensAlwaysReachTheReader) {
  CountingReader reader;
  RememberedReads reads(reader);
  reader.fail_next = true;
  EXPECT_THROW(reads.digits(grey(3)), OcrError);
  // The failed attempt counts as read 1, so the first success is "d2". The next call repeats "d2"
  // from memory, and the two `words` calls reach the reader as reads 3 and 4.
  EXPECT_EQ(reads.digits(grey(3)), "d2");
  EXPECT_EQ(reads.digits(grey(3)), "d2");
  reads.words(grey(3));
  reads.words(grey(3));
  EXPECT_EQ(reader.reads, 4);
}

}  // namespace
}  // namespace ravelin
