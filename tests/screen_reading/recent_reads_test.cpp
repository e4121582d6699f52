// The OCR's latest answers: a repeat of equal pixels in the same mode is answered from memory
// while it is among the most recent within the byte limit; anything else reaches the reader.
#include "bot_engine_adb/screen/recent_reads.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/counting_ocr.h"

namespace ravelin {
namespace {

using testing::CountingReader;

// 1,048,576 bytes. The largest raw picture read under this limit has 600 x 3 = 1,800 bytes, so
// nothing has to leave for lack of room.
constexpr std::size_t PLENTY = 1 << 20;

// One even shade of 30 columns by 20 rows, 600 bytes by default; another shade makes another
// picture.
cv::Mat grey(int shade, cv::Size size = {30, 20}) {
  return cv::Mat(size, CV_8UC1, cv::Scalar(shade));
}

// One case of the table below: "first" is read for digits, then "read" makes the second request in
// a mode and with a picture of its choice. "from_memory" says whether that second request must be
// answered without the reader.
struct SecondRead {
  std::string name;
  cv::Mat first;
  std::function<std::string(OcrReader&)> read;
  bool from_memory;
};

TEST(RecentReads, OnlyEqualPixelsInTheSameModeAreAnsweredFromMemory) {
  const cv::Mat plain = grey(7);
  // Runs longer than the longest packed run, and one byte other in the middle of one.
  const cv::Mat long_runs = grey(0, {600, 3});
  // Copying a cv::Mat shares its pixels, so without the clone the write below would change
  // long_runs as well.
  cv::Mat long_runs_other = long_runs.clone();
  long_runs_other.at<uchar>(1, 300) = 255;
  cv::Mat striped = grey(0);
  for (int y = 0; y < striped.rows; y += 2) striped.row(y).setTo(255);
  // The near misses are built to share as much as possible. A 30 x 20 grey, a 20 x 30 grey and a
  // 10 x 20 colour picture of shade 7 all hold 600 equal bytes, so size and type must count in the
  // comparison, not just the bytes.
  const SecondRead cases[] = {
      {"the same picture", plain, [&](OcrReader& r) { return r.digits(plain); }, true},
      {"equal pixels elsewhere in memory", plain,
       [&](OcrReader& r) { return r.digits(plain.clone()); }, true},
      {"equal pixels cut from a larger picture", plain,
       [&](OcrReader& r) {
         // Rows of this cut lie 50 bytes apart, against 30 in the plain picture, so the comparison
         // has to go row by row and skip the bytes between.
         cv::Mat larger(40, 50, CV_8UC1, cv::Scalar(9));
         plain.copyTo(larger(cv::Rect(5, 5, 30, 20)));
         return r.digits(larger(cv::Rect(5, 5, 30, 20)));
       },
       true},
      {"one pixel other at the end", plain,
       [&](OcrReader& r) {
         cv::Mat other = plain.clone();
         other.at<uchar>(19, 29) = 8;
         return r.digits(other);
       },
       false},
      {"long runs, equal", long_runs, [&](OcrReader& r) { return r.digits(long_runs.clone()); },
       true},
      {"long runs, one byte other inside a run", long_runs,
       [&](OcrReader& r) { return r.digits(long_runs_other); }, false},
      {"stripes one row down", striped,
       [&](OcrReader& r) {
         // Black rows now come first. The runs are as long as in the striped picture and only
         // their values are swapped, so comparing lengths alone would call them equal.
         cv::Mat shifted = grey(255);
         for (int y = 0; y < shifted.rows; y += 2) shifted.row(y).setTo(0);
         return r.digits(shifted);
       },
       false},
      {"the same bytes in other rows", plain,
       [&](OcrReader& r) {
         return r.digits(grey(7, {20, 30}));
       },
       false},
      {"the same bytes as colour", plain,
       [&](OcrReader& r) { return r.digits(cv::Mat(20, 10, CV_8UC3, cv::Scalar::all(7))); }, false},
      {"free text of the same picture", plain, [&](OcrReader& r) { return r.text(plain); }, false},
  };
  for (const SecondRead& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reader and memory for each case, so the counts start at zero and no earlier case can
    // supply an answer.
    auto reader = std::make_shared<CountingReader>();
    RecentReads reads(reader, PLENTY);
    const std::string answer = reads.digits(c.first);
    const std::string again = c.read(reads);
    EXPECT_EQ(reader->reads, c.from_memory ? 1 : 2);
    // The reader numbers its answers, as in "d2", so a second real read differs even for equal
    // pixels. Equal answers therefore prove that memory replied.
    EXPECT_EQ(again == answer, c.from_memory);
    EXPECT_EQ(reads.reads(), static_cast<std::size_t>(reader->reads));
  }
}

TEST(RecentReads, TheLeastRecentlyUsedLeaveFirstOnceTheLimitIsReached) {
  // Each picture and its answer come to the same number of bytes; the limit holds three.
  auto reader = std::make_shared<CountingReader>();
  const cv::Mat a = grey(1), b = grey(2), c = grey(3), d = grey(4);
  RecentReads probe(std::make_shared<CountingReader>(), PLENTY);
  probe.digits(a);
  // Measures one entry through a separate instance, so the limit below follows the real packed
  // size and the main reader's count stays at zero.
  const std::size_t one = probe.bytes_held();
  RecentReads reads(reader, 3 * one);
  reads.digits(a);
  reads.digits(b);
  reads.digits(c);
  reads.digits(a);  // from memory, and now the most recent
  ASSERT_EQ(reader->reads, 3);
  // From most to least recent the order was a, c, b, so b goes although a was stored first.
  reads.digits(d);  // b leaves
  EXPECT_EQ(reads.bytes_held(), 3 * one);
  reads.digits(a);
  reads.digits(c);
  reads.digits(d);
  EXPECT_EQ(reader->reads, 4);
  // The fifth real read, which shows that b was the one dropped.
  EXPECT_EQ(reads.digits(b), "d5");
}

TEST(RecentReads, FailedReadsLargePicturesAndWholeScreensAreNotKept) {
  auto reader = std::make_shared<CountingReader>();
  RecentReads reads(reader, 64);
  reader->fail_next = true;
  EXPECT_THROW(reads.digits(grey(3)), OcrError);
  // The failed read was number 1 and left nothing behind, so the same picture reaches the reader
  // again as number 2. The repeat below is then served from memory.
  EXPECT_EQ(reads.digits(grey(3)), "d2");
  EXPECT_EQ(reads.digits(grey(3)), "d2");
  cv::Mat noisy(20, 30, CV_8UC1);
  cv::randu(noisy, 0, 256);  // packs to far more than 64 bytes
  EXPECT_EQ(reads.digits(noisy), "d3");
  EXPECT_EQ(reads.digits(noisy), "d4");
  // Word reads reach the reader both times, even for a picture whose digits are held. The total of
  // 6 is one failure, one kept read, two noisy reads and these two.
  reads.words(grey(3));
  reads.words(grey(3));
  EXPECT_EQ(reader->reads, 6);
  EXPECT_LE(reads.bytes_held(), 64u);
}

TEST(RecentReads, ThreadsReadingTheSamePicturesGetTheSameAnswers) {
  auto reader = std::make_shared<CountingReader>();
  RecentReads reads(reader, PLENTY);
  const std::vector<cv::Mat> pictures = {grey(10), grey(20), grey(30), grey(40)};
  std::vector<std::string> first;
  for (const cv::Mat& picture : pictures) first.push_back(reads.digits(picture));
  // Atomic because both threads may count a mismatch at the same moment.
  std::atomic<int> wrong = 0;
  auto work = [&] {
    for (int round = 0; round < 200; ++round) {
      const std::size_t i = static_cast<std::size_t>(round) % pictures.size();
      if (reads.digits(pictures[i]) != first[i]) ++wrong;
      // Rounds 0, 50, 100 and 150 add shades 100, 150, 200 and 250, so new entries are stored
      // while the other thread looks up old ones.
      if (round % 50 == 0) reads.digits(grey(100 + round));  // new ones beside
    }
  };
  std::thread other(work);
  work();
  other.join();
  EXPECT_EQ(wrong, 0);
  // The total itself is not fixed here; only the two counters must agree after the join.
  EXPECT_EQ(static_cast<std::size_t>(reader->reads), reads.reads());
}

}  // namespace
}  // namespace ravelin
