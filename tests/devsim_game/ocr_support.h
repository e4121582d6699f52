#pragma once
// The Tesseract command line, as a player's OCR would run it on a prepared picture.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace devsim::game::testing {

inline std::string run_tesseract(const cv::Mat& image, const std::string& args,
                                 const std::filesystem::path& dir) {
  static int n = 0;
  auto file = dir / ("ocr-" + std::to_string(n++) + ".png");
  cv::imwrite(file.string(), image);
  // One thread, as the engine reads: several OpenMP readers spinning side by side under a
  // parallel ctest run take minutes over one picture.
  std::string cmd = "OMP_THREAD_LIMIT=1 " + std::string(RAVELIN_TESSERACT) + " '" + file.string() +
                    "' stdout " + args + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    pclose(p);
  }
  std::filesystem::remove(file);
  return out;
}

inline std::string digits_only(const std::string& s) {
  std::string d;
  for (char c : s) {
    if (c >= '0' && c <= '9') d += c;
  }
  return d;
}

// Crop, keep the white pixels, invert (black on white) and scale up: the plain way to prepare
// game lettering for Tesseract.
inline cv::Mat prepare_white_text(const cv::Mat& crop) {
  cv::Mat white;
  cv::inRange(crop, cv::Scalar(200, 200, 200), cv::Scalar(255, 255, 255), white);
  cv::Mat inverted = 255 - white;
  cv::Mat big;
  cv::resize(inverted, big, {}, 3, 3, cv::INTER_CUBIC);
  cv::copyMakeBorder(big, big, 20, 20, 20, 20, cv::BORDER_CONSTANT, cv::Scalar(255));
  return big;
}

}  // namespace devsim::game::testing
