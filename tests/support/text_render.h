#pragma once
// Frames for reading tests: text drawn with a real font (DejaVu Sans Bold through OpenCV's
// freetype module), white figures with a dark outline like the game's, over textured grounds.
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

namespace ravelin::testing {

inline std::filesystem::path bold_font_path() {
  for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  throw std::runtime_error("DejaVu Sans Bold not found (package fonts-dejavu-core)");
}

class TextPainter {
 public:
  TextPainter() : TextPainter(bold_font_path()) {}
  explicit TextPainter(const std::filesystem::path& font) : font_(cv::freetype::createFreeType2()) {
    font_->loadFontData(font.string(), 0);
  }

  cv::Size size_of(const std::string& text, int height) {
    int baseline = 0;
    return font_->getTextSize(text, height, -1, &baseline);
  }

  // `text` with its top-left corner at `top_left`, `height` pixels high; an outline of
  // `outline` pixels when it is above 0.
  void draw(cv::Mat& image, const std::string& text, cv::Point top_left, int height,
            cv::Scalar fill, cv::Scalar outline_colour = {20, 20, 20}, int outline = 0) {
    if (outline > 0) {
      font_->putText(image, text, top_left, height, outline_colour, outline, cv::LINE_AA, false);
    }
    font_->putText(image, text, top_left, height, fill, -1, cv::LINE_AA, false);
  }

  // `text` centred vertically in `box` by its inked pixels, starting `left_pad` pixels in.
  // Drawn on a scratch canvas first, since the font's reported size ignores where the glyphs
  // actually sit. With `shadow` above 0 the outlined shape is also cast that many pixels down
  // (and half as many right), in the outline's colour, as a drop shadow.
  void draw_in_box(cv::Mat& image, const std::string& text, cv::Rect box, int height,
                   cv::Scalar fill, cv::Scalar outline_colour = {20, 20, 20}, int outline = 0,
                   int left_pad = 4, int shadow = 0) {
    const cv::Size canvas_size(height * static_cast<int>(text.size() + 2), height * 3);
    const cv::Point origin(height, height);
    const cv::Mat fill_mask = glyph_mask(text, canvas_size, origin, height, -1);
    cv::Mat outline_mask = cv::Mat::zeros(canvas_size, CV_8UC1);
    if (outline > 0) {
      cv::max(glyph_mask(text, canvas_size, origin, height, outline), fill_mask, outline_mask);
    }
    const cv::Rect inked = cv::boundingRect(outline > 0 ? outline_mask : fill_mask);
    const cv::Point shift(box.x + left_pad - inked.x,
                          box.y + (box.height - inked.height) / 2 - inked.y);
    if (shadow > 0) {
      blend(image, outline > 0 ? outline_mask : fill_mask, shift + cv::Point(shadow / 2, shadow),
            outline_colour);
    }
    blend(image, outline_mask, shift, outline_colour);
    blend(image, fill_mask, shift, fill);
  }

 private:
  // The text's coverage, 0-255 (the freetype module draws on 3-channel images only).
  cv::Mat glyph_mask(const std::string& text, cv::Size size, cv::Point origin, int height,
                     int thickness) {
    cv::Mat canvas = cv::Mat::zeros(size, CV_8UC3);
    font_->putText(canvas, text, origin, height, cv::Scalar::all(255), thickness, cv::LINE_AA,
                   false);
    cv::Mat mask;
    cv::cvtColor(canvas, mask, cv::COLOR_BGR2GRAY);
    return mask;
  }

  // Paints `colour` through the anti-aliased `mask`, moved by `shift`, clipped to the image.
  static void blend(cv::Mat& image, const cv::Mat& mask, cv::Point shift, cv::Scalar colour) {
    for (int y = 0; y < mask.rows; ++y) {
      const int iy = y + shift.y;
      if (iy < 0 || iy >= image.rows) continue;
      for (int x = 0; x < mask.cols; ++x) {
        const int ix = x + shift.x;
        const uchar alpha = mask.at<uchar>(y, x);
        if (alpha == 0 || ix < 0 || ix >= image.cols) continue;
        cv::Vec3b& pixel = image.at<cv::Vec3b>(iy, ix);
        for (int c = 0; c < 3; ++c) {
          pixel[c] = cv::saturate_cast<uchar>((pixel[c] * (255 - alpha) + colour[c] * alpha) / 255);
        }
      }
    }
  }

  cv::Ptr<cv::freetype::FreeType2> font_;
};

// A dark, blotchy ground with a few small bright noise dots, the kind that leaves noise in a
// near-white mask.
inline cv::Mat textured_ground(cv::Size size, std::uint32_t seed, int dots = 40) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> channel(30, 110);
  cv::Mat small(std::max(1, size.height / 24), std::max(1, size.width / 24), CV_8UC3);
  for (int y = 0; y < small.rows; ++y) {
    for (int x = 0; x < small.cols; ++x) {
      small.at<cv::Vec3b>(y, x) = {static_cast<uchar>(channel(random)),
                                   static_cast<uchar>(channel(random)),
                                   static_cast<uchar>(channel(random))};
    }
  }
  cv::Mat ground;
  cv::resize(small, ground, size, 0, 0, cv::INTER_CUBIC);
  std::uniform_int_distribution<int> px(0, size.width - 1);
  std::uniform_int_distribution<int> py(0, size.height - 1);
  for (int i = 0; i < dots; ++i) {
    cv::circle(ground, {px(random), py(random)}, 1, cv::Scalar(235, 235, 235), cv::FILLED);
  }
  return ground;
}

// A loot figure as the opponent preview shows it: white bold digits with a dark outline, the
// font as high as the box, starting a few pixels in from its left edge.
inline void draw_loot_figure(TextPainter& painter, cv::Mat& frame, cv::Rect box,
                             const std::string& text, double height_share = 0.85, int outline = 3) {
  const int height = std::max(8, static_cast<int>(box.height * height_share));
  painter.draw_in_box(frame, text, box, height, cv::Scalar(255, 255, 255), {25, 20, 15}, outline,
                      std::max(2, box.height / 6));
}

}  // namespace ravelin::testing
