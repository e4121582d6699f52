// Build step: renders the digits 0-9 in the given bold faces as the game draws its figures
// (white, a dark outline, now and then a drop shadow, over a dark ground, a little blurred and
// JPEG-compressed) at the sizes the loot figures come in, cuts each out the way the reader does
// (white_figures.h, glyph_shapes.h) and writes the glyphs' features out as a C++ source file:
// the examples of the nearest-example digit classifier. Each glyph is cut from both of the
// reader's masks, as it may meet either.
//
//   train_digit_classifier OUTPUT.cpp FONT...
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/glyph_features.h"
#include "bot_engine_adb/screen/glyph_shapes.h"
#include "bot_engine_adb/screen/white_figures.h"

namespace {

using namespace ravelin;

// Font heights in pixels at 1x: the loot boxes at 1280x720 and 1600x900 hold figures of about
// 19 to 29 pixels; a little beyond on both sides.
constexpr int FONT_HEIGHTS[] = {15, 18, 21, 24, 27, 30, 34};
struct Style {
  int outline;
  int shadow;
};
constexpr Style STYLES[] = {{2, 0}, {3, 2}};
constexpr double BLURS[] = {0.4, 0.8};
constexpr int JPEG_QUALITY = 80;
// Grounds the figures stand on: dark blue, grass, stone, dusk.
const cv::Scalar GROUNDS[] = {{40, 25, 20}, {50, 120, 60}, {90, 95, 100}, {60, 50, 90}};
const cv::Scalar OUTLINE_COLOUR(25, 20, 15);

struct Example {
  GlyphFeatures features;
  char digit;
};

cv::Mat jpeg_round_trip(const cv::Mat& image) {
  std::vector<uchar> bytes;
  cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, JPEG_QUALITY});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

void add_face(const std::string& font_file, std::vector<Example>& examples) {
  auto font = cv::freetype::createFreeType2();
  font->loadFontData(font_file, 0);
  std::size_t ground = 0;
  for (int digit = 0; digit < 10; ++digit) {
    const std::string text(1, static_cast<char>('0' + digit));
    for (int height : FONT_HEIGHTS) {
      for (const Style& style : STYLES) {
        for (double blur : BLURS) {
          cv::Mat canvas(height * 2, height * 2, CV_8UC3, GROUNDS[ground++ % std::size(GROUNDS)]);
          const cv::Point origin(height / 2, height / 3);
          if (style.shadow > 0) {
            font->putText(canvas, text, origin + cv::Point(style.shadow / 2, style.shadow), height,
                          OUTLINE_COLOUR, style.outline, cv::LINE_AA, false);
          }
          font->putText(canvas, text, origin, height, OUTLINE_COLOUR, style.outline, cv::LINE_AA,
                        false);
          font->putText(canvas, text, origin, height, cv::Scalar::all(255), -1, cv::LINE_AA, false);
          cv::GaussianBlur(canvas, canvas, {0, 0}, blur);
          const WhiteMasks masks = white_masks(jpeg_round_trip(canvas));
          for (const cv::Mat* mask : {&masks.white, &masks.with_grey}) {
            const std::vector<GlyphShape> glyphs = digit_glyphs(clean_mask(*mask));
            // A thin face can fall apart under blur; such pieces teach nothing.
            if (glyphs.size() != 1) continue;
            examples.push_back({glyph_features(glyphs.front()), text[0]});
          }
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: train_digit_classifier OUTPUT.cpp FONT...\n");
    return 2;
  }
  std::vector<Example> examples;
  for (int i = 2; i < argc; ++i) add_face(argv[i], examples);
  if (examples.empty()) {
    std::fprintf(stderr, "train_digit_classifier: no glyph came out of the fonts\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Written by train_digit_classifier at build time from " << argc - 2 << " faces.\n"
      << "#include \"bot_engine_adb/screen/digit_model.h\"\n\n"
      << "namespace ravelin {\n\n"
      << "const std::size_t DIGIT_EXAMPLE_COUNT = " << examples.size() << ";\n"
      << "const char DIGIT_EXAMPLE_DIGITS[] = \"";
  for (const Example& example : examples) out << example.digit;
  out << "\";\nconst unsigned char DIGIT_EXAMPLE_FEATURES[] = {\n";
  for (const Example& example : examples) {
    for (unsigned char value : example.features) out << static_cast<int>(value) << ',';
    out << '\n';
  }
  out << "};\n\n}  // namespace ravelin\n";
  if (!out) {
    std::fprintf(stderr, "train_digit_classifier: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("digit classifier: %zu examples from %d faces\n", examples.size(), argc - 2);
  return 0;
}
