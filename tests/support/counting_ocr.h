#pragma once
// OCR stand-in that answers with the mode and the number of the read ("d1", "t2"), so that an
// answer given from memory instead of by the reader shows; it can be told to fail once.
#include <atomic>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/ocr.h"

namespace ravelin::testing {

class CountingReader final : public OcrReader {
 public:
  std::string digits(const cv::Mat&) override { return answer("d"); }
  std::string text(const cv::Mat&) override { return answer("t"); }
  std::vector<OcrWord> words(const cv::Mat&) override {
    answer("w");
    return {};
  }
  std::atomic<int> reads = 0;
  bool fail_next = false;

 private:
  std::string answer(const char* mode) {
    const int number = ++reads;
    if (fail_next) {
      fail_next = false;
      throw OcrError("no language data");
    }
    return mode + std::to_string(number);
  }
};

}  // namespace ravelin::testing
