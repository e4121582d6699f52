#pragma once
// An OCR reader that keeps its latest answers: asked the same thing of equal pixels again, it
// answers from memory instead of reading again.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/ocr.h"

namespace ravelin {

// Tesseract's answer depends only on the pixels and the mode, and the game draws a card's count
// band, a loot figure's mask or a warning the same way every time it shows the same value, so
// the same small pictures come again battle after battle. Keeps the pictures it read, packed in
// runs of equal bytes (the readers' masks are mostly one colour), the most recently used first,
// within `byte_limit`; a failed read is not kept. Whole screens (words) always reach the reader.
// Thread-safe when the reader is: reads run outside the lock.
class RecentReads final : public OcrReader {
 public:
  RecentReads(std::shared_ptr<OcrReader> reader, std::size_t byte_limit);

  std::string digits(const cv::Mat& image) override;
  std::string text(const cv::Mat& image) override;
  std::vector<OcrWord> words(const cv::Mat& image) override;

  std::size_t reads() const;       // those that reached the reader
  std::size_t bytes_held() const;  // by the kept pictures and answers, now

 private:
  enum class Mode { digits, text };
  struct Read {
    Mode mode;
    std::uint64_t hash;
    std::string packed;  // the picture's size and type, then its runs
    std::string answer;
    std::size_t bytes() const { return packed.size() + answer.size(); }
  };
  std::string remembered(Mode mode, const cv::Mat& image);

  const std::shared_ptr<OcrReader> reader_;
  const std::size_t byte_limit_;
  mutable std::mutex mutex_;
  std::list<Read> kept_;  // most recent first
  std::size_t bytes_ = 0;
  std::size_t reads_ = 0;
};

}  // namespace ravelin
