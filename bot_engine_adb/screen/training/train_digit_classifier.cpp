// Build step: renders the digits 0-9 in the given bold faces at the sizes the loot figures come
// in, passes each through what the reader does to a crop (blur, 3x bicubic scaling, a white
// threshold, glyph cutting) and writes the glyphs' features out as a C++ source file: the
// examples of the nearest-example digit classifier.
//
//   train_digit_classifier OUTPUT.cpp FONT...
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/glyph_features.h"
#include "bot_engine_adb/screen/glyph_shapes.h"

namespace {

using namespace ravelin;

// Font heights in pixels at 1x: the loot boxes at 1280x720 and 1600x900 hold figures of about
// 19 to 29 pixels; a little beyond on both sides.
constexpr int FONT_HEIGHTS[] = {15, 18, 21, 24, 27, 30, 34};
constexpr double BLURS[] = {0.35, 0.8};
// Where the blurred edge is cut: lower keeps a fuller glyph, higher a thinner one.
constexpr int THRESHOLDS[] = {140, 180, 215};
struct Samples {
  std::vector<GlyphFeatures> features;
  std::string digits;
};

void add_face(const std::string& font_file, Samples& samples) {
  auto font = cv::freetype::createFreeType2();
  font->loadFontData(font_file, 0);
  for (int digit = 0; digit < 10; ++digit) {
    const std::string text(1, static_cast<char>('0' + digit));
    for (int height : FONT_HEIGHTS) {
      cv::Mat canvas(height * 3, height * 3, CV_8UC3, cv::Scalar(25, 20, 15));
      font->putText(canvas, text, {height, height}, height, cv::Scalar::all(255), -1, cv::LINE_AA,
                    false);
      for (double blur : BLURS) {
        cv::Mat soft;
        cv::GaussianBlur(canvas, soft, {0, 0}, blur);
        cv::Mat scaled;
        cv::resize(soft, scaled, cv::Size(), 3.0, 3.0, cv::INTER_CUBIC);
        cv::Mat grey;
        cv::cvtColor(scaled, grey, cv::COLOR_BGR2GRAY);
        for (int threshold : THRESHOLDS) {
          cv::Mat mask;
          cv::threshold(grey, mask, threshold, 255, cv::THRESH_BINARY);
          const std::vector<GlyphShape> glyphs = digit_glyphs(mask);
          // A thin face can fall apart at a high cut; such pieces teach nothing.
          if (glyphs.size() != 1) continue;
          samples.features.push_back(glyph_features(glyphs.front()));
          samples.digits += text;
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
  Samples samples;
  for (int i = 2; i < argc; ++i) add_face(argv[i], samples);
  if (samples.features.empty()) {
    std::fprintf(stderr, "train_digit_classifier: no glyph came out of the fonts\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Written by train_digit_classifier at build time from " << argc - 2 << " faces.\n"
      << "#include \"bot_engine_adb/screen/digit_model.h\"\n\n"
      << "namespace ravelin {\n\n"
      << "const std::size_t DIGIT_EXAMPLE_COUNT = " << samples.features.size() << ";\n"
      << "const char DIGIT_EXAMPLE_DIGITS[] = \"" << samples.digits << "\";\n"
      << "const unsigned char DIGIT_EXAMPLE_FEATURES[] = {\n";
  for (const GlyphFeatures& features : samples.features) {
    for (unsigned char value : features) out << static_cast<int>(value) << ',';
    out << '\n';
  }
  out << "};\n\n}  // namespace ravelin\n";
  if (!out) {
    std::fprintf(stderr, "train_digit_classifier: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("digit classifier: %zu examples from %d faces\n", samples.features.size(), argc - 2);
  return 0;
}
