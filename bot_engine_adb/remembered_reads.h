#pragma once
// An OCR reader that reads each distinct picture once: asked the same thing of equal pixels
// again, it answers from memory.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/ocr.h"

namespace ravelin {

// For one reading of one frame: the loot reader tries several cuts and masks, and on some
// screens many of them come out pixel for pixel the same. Tesseract's answer depends only on
// the pixels and the mode, so a repeat gives the same text without its cost. Keeps copies of
// what it read for as long as it lives; a failed read is not kept. Not thread-safe.
class RememberedReads final : public OcrReader {
 public:
  explicit RememberedReads(OcrReader& reader) : reader_(reader) {}

  std::string digits(const cv::Mat& image) override;
  std::string text(const cv::Mat& image) override;
  std::vector<OcrWord> words(const cv::Mat& image) override;

  std::size_t reads() const { return reads_; }  // those that reached the reader

 private:
  enum class Mode { digits, text };
  struct Read {
    Mode mode;
    cv::Mat pixels;
    std::string answer;
  };
  std::string remembered(Mode mode, const cv::Mat& image);

  OcrReader& reader_;
  std::vector<Read> done_;
  std::size_t reads_ = 0;
};

}  // namespace ravelin
