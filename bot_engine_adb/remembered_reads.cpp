/*
 * Puts a linear search over earlier answers in front of another OCR reader; digits and text share
 * one list, while word reads pass straight through.
 */
#include "bot_engine_adb/remembered_reads.h"

#include <cstring>

namespace ravelin {
namespace {

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  // Bytes of real pixels in a row: a view into a larger image has other pixels between its rows,
  // which must not count.
  const std::size_t row_bytes = static_cast<std::size_t>(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0) return false;
  }
  return true;
}

}  // namespace

std::string RememberedReads::remembered(Mode mode, const cv::Mat& image) {
  for (const Read& read : done_) {
    if (read.mode == mode && same_pixels(read.pixels, image)) return read.answer;
  }
  ++reads_;
  std::string answer = mode == Mode::digits ? reader_.digits(image) : reader_.text(image);
  // Cloned because copying a cv::Mat shares its pixels, so a later change to the caller's image
  // would alter the remembered one.
  done_.push_back({mode, image.clone(), answer});
  return answer;
}

std::string RememberedReads::digits(const cv::Mat& image) {
  return remembered(Mode::digits, image);
}

std::string RememberedReads::text(const cv::Mat& image) { return remembered(Mode::text, image); }

// Whole screens differ from one read to the next: not kept.
std::vector<OcrWord> RememberedReads::words(const cv::Mat& image) {
  ++reads_;
  return reader_.words(image);
}

}  // namespace ravelin
