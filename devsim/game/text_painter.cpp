/*
 * Loads one bold and one regular DejaVu face per painter and picks between them from the style on
 * each call. Centred text is measured first and then handed to the plain draw, so a change to one
 * affects where the other lands. A font file found in neither directory throws from the
 * constructor, so no painter exists without both faces.
 */
#include "devsim/game/text_painter.h"

#include <filesystem>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace devsim::game {

namespace {

constexpr const char* FONT_DIRS[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu"};

std::string find_font(const std::string& file) {
  for (const char* dir : FONT_DIRS) {
    std::filesystem::path p = std::filesystem::path(dir) / file;
    if (std::filesystem::exists(p)) return p.string();
  }
  throw std::runtime_error("font " + file + " not found (install fonts-dejavu-core)");
}

}  // namespace

TextPainter::TextPainter()
    : bold_(cv::freetype::createFreeType2()), regular_(cv::freetype::createFreeType2()) {
  bold_->loadFontData(find_font("DejaVuSans-Bold.ttf"), 0);
  regular_->loadFontData(find_font("DejaVuSans.ttf"), 0);
}

cv::freetype::FreeType2& TextPainter::face(bool bold) { return bold ? *bold_ : *regular_; }

cv::Size TextPainter::measure(const std::string& utf8, const TextStyle& style) {
  // Spaces leave no ink to measure, so each counts as three tenths of the height: two at height 20
  // give width 12. An empty string gives width 0.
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
  // The outline stroke goes down first; drawn after the fill it would cover the letters' edges.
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
  // This is the baseline, not the top: a box at y 10, 40 high, with ink 20 high gives 40, so the
  // ink spans 20 to 40.
  int y = box.y + (box.height + size.height) / 2;
  draw(img, utf8, {x, y}, style);
}

}  // namespace devsim::game
