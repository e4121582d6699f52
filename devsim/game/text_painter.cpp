#include "devsim/game/text_painter.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace devsim::game {

namespace {

constexpr const char* kFontDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu"};

std::string find_font(const std::string& file) {
  for (const char* dir : kFontDirs) {
    std::filesystem::path p = std::filesystem::path(dir) / file;
    if (std::filesystem::exists(p)) return p.string();
  }
  throw std::runtime_error("font " + file + " not found (install fonts-dejavu-core)");
}

// Splits UTF-8 text into whole code points.
std::vector<std::string> code_points(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

TextPainter::TextPainter()
    : bold_(cv::freetype::createFreeType2()), regular_(cv::freetype::createFreeType2()) {
  bold_->loadFontData(find_font("DejaVuSans-Bold.ttf"), 0);
  regular_->loadFontData(find_font("DejaVuSans.ttf"), 0);
}

cv::freetype::FreeType2& TextPainter::face(bool bold) { return bold ? *bold_ : *regular_; }

cv::Size TextPainter::measure(const std::string& utf8, const TextStyle& style) {
  if (utf8.find_first_not_of(' ') == std::string::npos) {
    return {static_cast<int>(utf8.size()) * style.height * 3 / 10, 0};
  }
  int baseline = 0;
  cv::Size size = face(style.bold).getTextSize(utf8, style.height, -1, &baseline);
  return {size.width + style.outline_px, size.height};
}

void TextPainter::draw(cv::Mat& img, const std::string& utf8, cv::Point baseline_left,
                       const TextStyle& style) {
  if (utf8.empty()) return;
  auto& ft = face(style.bold);
  if (style.outline_px > 0) {
    ft.putText(img, utf8, baseline_left, style.height, style.outline, style.outline_px, cv::LINE_AA,
               true);
  }
  ft.putText(img, utf8, baseline_left, style.height, style.fill, -1, cv::LINE_AA, true);
}

void TextPainter::draw_centred(cv::Mat& img, const std::string& utf8, cv::Rect box,
                               const TextStyle& style) {
  cv::Size size = measure(utf8, style);
  int x = box.x + (box.width - size.width) / 2;
  int y = box.y + (box.height + size.height) / 2;
  draw(img, utf8, {x, y}, style);
}

int TextPainter::draw_tracked(cv::Mat& img, const std::string& utf8, cv::Point baseline_left,
                              const TextStyle& style, int tracking) {
  int x = baseline_left.x;
  for (const std::string& cp : code_points(utf8)) {
    if (cp == " ") {
      x += style.height * 3 / 10 + tracking;
    } else if (cp == "\u2009") {
      x += style.height / 6 + tracking;
    } else {
      draw(img, cp, {x, baseline_left.y}, style);
      x += measure(cp, style).width + tracking;
    }
  }
  return x;
}

}  // namespace devsim::game
