#pragma once
// Game text: DejaVu TrueType faces through OpenCV's FreeType module, with the dark outline that
// game lettering has. Not thread-safe: each owner keeps its own.
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/freetype.hpp>

namespace devsim::game {

struct TextStyle {
  int height = 24;  // font pixel height (em)
  cv::Scalar fill{255, 255, 255};
  cv::Scalar outline{20, 20, 20};
  int outline_px = 0;  // 0: no outline
  bool bold = true;
};

class TextPainter {
 public:
  TextPainter();

  // Width and ink height of the text above its baseline.
  cv::Size measure(const std::string& utf8, const TextStyle& style);
  // baseline_left: the left end of the baseline.
  void draw(cv::Mat& img, const std::string& utf8, cv::Point baseline_left, const TextStyle& style);
  void draw_centred(cv::Mat& img, const std::string& utf8, cv::Rect box, const TextStyle& style);

 private:
  cv::freetype::FreeType2& face(bool bold);
  cv::Ptr<cv::freetype::FreeType2> bold_;
  cv::Ptr<cv::freetype::FreeType2> regular_;
};

}  // namespace devsim::game
