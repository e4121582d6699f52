#pragma once
// The engine's OCR: Tesseract through its C++ API, one initialised API per thread, reused.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin {

// The OCR engine cannot run: language data missing or broken, or Tesseract failed.
class OcrError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OcrWord {
  std::string text;  // UTF-8
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  float confidence = 0;  // 0 to 100
};

// What the engine asks of an OCR engine. Images are 8-bit, 1 channel (grey) or 3 channels (BGR).
class OcrReader {
 public:
  virtual ~OcrReader() = default;
  // One uniform block (page mode 6), only the characters 0-9 allowed.
  virtual std::string digits(const cv::Mat& image) = 0;
  // Free text with default options: automatic page segmentation (mode 3), no restriction.
  virtual std::string text(const cv::Mat& image) = 0;
  // The words of free text with their boxes, in reading order.
  virtual std::vector<OcrWord> words(const cv::Mat& image) = 0;
};

struct TesseractOptions {
  // The folder holding LANG.traineddata, UTF-8. Empty: the program folder's "tessdata" when it
  // holds the file, else Tesseract's own data folder.
  std::string datapath;
  std::string language = "eng";  // Tesseract's default language data
};

// The language data that ships next to the program (tessdata/LANG.traineddata in the program
// folder), when it is there.
std::optional<std::filesystem::path> bundled_language_data(const std::string& language);

// Thread-safe: every thread gets its own initialised API (an API must never be shared between
// threads), made at the thread's first read and kept until the thread ends.
class TesseractOcr final : public OcrReader {
 public:
  explicit TesseractOcr(TesseractOptions options = {});

  std::string digits(const cv::Mat& image) override;
  std::string text(const cv::Mat& image) override;
  std::vector<OcrWord> words(const cv::Mat& image) override;

 private:
  TesseractOptions options_;
};

// The process-wide default OCR engine: Tesseract, with its latest answers kept (RecentReads).
std::shared_ptr<OcrReader> default_ocr();

}  // namespace ravelin
