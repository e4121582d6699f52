#pragma once
// OCR stand-in: answers each read from a script and records the images it was given, so the
// logic around the reads (second reads, thresholds) can be driven past what a rendered frame
// reaches.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/ocr.h"

namespace ravelin::testing {

class ScriptedOcr final : public OcrReader {
 public:
  // Answers for digits() and text(), in call order; an empty script answers "".
  void push(std::string answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  std::string digits(const cv::Mat& image) override { return answer(image); }
  std::string text(const cv::Mat& image) override { return answer(image); }
  std::vector<OcrWord> words(const cv::Mat& image) override {
    answer(image);
    return {};
  }

  std::vector<cv::Size> image_sizes() const {
    std::lock_guard lock(mutex_);
    return sizes_;
  }
  std::size_t calls() const { return image_sizes().size(); }

 private:
  std::string answer(const cv::Mat& image) {
    std::lock_guard lock(mutex_);
    sizes_.push_back(image.size());
    if (answers_.empty()) return "";
    std::string next = answers_.front();
    answers_.pop_front();
    return next;
  }

  mutable std::mutex mutex_;
  std::deque<std::string> answers_;
  std::vector<cv::Size> sizes_;
};

}  // namespace ravelin::testing
