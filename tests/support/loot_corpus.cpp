/*
 * Draws synthetic screens that carry three known loot figures. An index and a seed start a private
 * random stream; the index picks face, display size, ground and separator by counting through
 * their combinations, and the stream decides the rest. A frame is built in layers: ground, bright
 * dots, figures, then blur and JPEG loss over the whole. The draws share one stream, so adding,
 * removing or moving one changes the previews a seed gives.
 */
#include "tests/support/loot_corpus.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/support/loot_faces.h"
#include "tests/support/text_render.h"

namespace ravelin::testing {
namespace {

constexpr std::int64_t MAX_VALUE = 20'000'000;

// A figure of 1 to 8 digits, each length equally likely, so short and long values both count.
std::int64_t draw_value(std::mt19937& random) {
  const int digits = std::uniform_int_distribution<int>(1, 8)(random);
  std::int64_t low = 1;
  for (int i = 1; i < digits; ++i) low *= 10;
  const std::int64_t high = std::min(low * 10 - 1, MAX_VALUE);
  // Zero joins the one-digit figures only now: with low already 0, the line above would give a
  // high of -1 and an empty range.
  if (digits == 1) low = 0;
  return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

void add_noise_dots(cv::Mat& ground, std::mt19937& random, int count) {
  std::uniform_int_distribution<int> px(0, ground.cols - 1);
  std::uniform_int_distribution<int> py(0, ground.rows - 1);
  std::uniform_int_distribution<int> size(1, 6);
  std::uniform_int_distribution<int> shade(200, 255);
  for (int i = 0; i < count; ++i) {
    // Mostly single pixels and pairs, now and then a 3-pixel dot.
    const int s = size(random);
    const int side = s <= 3 ? 1 : (s <= 5 ? 2 : 3);
    const uchar v = static_cast<uchar>(shade(random));
    cv::rectangle(ground, cv::Rect(px(random), py(random), side, side), cv::Scalar(v, v, v),
                  cv::FILLED);
  }
}

cv::Mat blotchy(cv::Size size, std::mt19937& random) {
  return textured_ground(size, static_cast<std::uint32_t>(random()), 0);
}

cv::Mat grass(cv::Size size, std::mt19937& random) {
  cv::Mat ground(size, CV_8UC3);
  cv::randn(ground, cv::Scalar(45, 125, 70), cv::Scalar(18, 28, 18));
  cv::GaussianBlur(ground, ground, {0, 0}, 1.2);
  cv::Mat patches = textured_ground(size, static_cast<std::uint32_t>(random()), 0);
  cv::addWeighted(ground, 0.7, patches, 0.3, 0, ground);
  return ground;
}

cv::Mat village(cv::Size size, std::mt19937& random) {
  cv::Mat ground = grass(size, random);
  std::uniform_int_distribution<int> px(0, size.width - 1);
  std::uniform_int_distribution<int> py(0, size.height - 1);
  std::uniform_int_distribution<int> side(8, 60);
  std::uniform_int_distribution<int> hue(0, 179);
  // With saturation at least 90 and value at most 230, the weakest channel stays near 149 or below
  // (230 * (1 - 90 / 255)), which keeps the blocks away from white.
  std::uniform_int_distribution<int> saturation(90, 255);
  std::uniform_int_distribution<int> value(60, 230);
  for (int i = 0; i < 220; ++i) {
    // Walls, roofs, gold piles: coloured, never near-white (a white object behind the figures
    // would be part of them for any colour mask).
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(hue(random), saturation(random), value(random)));
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    const cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
    const cv::Rect wall(px(random), py(random), side(random), side(random));
    cv::rectangle(ground, wall, cv::Scalar(c[0], c[1], c[2]), cv::FILLED);
  }
  cv::GaussianBlur(ground, ground, {0, 0}, 0.8);
  return ground;
}

cv::Mat dusk(cv::Size size, std::mt19937& random) {
  cv::Mat ground(size, CV_8UC3);
  const int top = std::uniform_int_distribution<int>(20, 90)(random);
  for (int y = 0; y < size.height; ++y) {
    // Brightens downwards: with top 90 and 900 rows the last row gets 90 + 89900 / 900 = 189, so
    // the sum stays within a byte.
    const auto v = static_cast<uchar>(top + (100 * y) / size.height);
    ground.row(y).setTo(cv::Scalar(v, v / 2 + 30, v / 3 + 40));
  }
  cv::Mat noise(size, CV_8UC3);
  // The noise image is unsigned, so negative samples become 0 and the noise can only brighten.
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(14));
  cv::add(ground, noise, ground);
  return ground;
}

// A JPEG round trip, as a screen grab passed through a lossy stream would look.
void jpeg_noise(cv::Mat& frame, int quality) {
  std::vector<uchar> bytes;
  cv::imencode(".jpg", frame, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
}

TextPainter& painter_for(const std::filesystem::path& font) {
  // One painter per font and thread, kept until the thread ends; the returned reference must not
  // outlive that thread.
  thread_local std::map<std::filesystem::path, std::unique_ptr<TextPainter>> painters;
  auto& painter = painters[font];
  if (!painter) painter = std::make_unique<TextPainter>(font);
  return *painter;
}

// `foreign` draws every preview in that font instead of the corpus's faces taking turns.
LootPreview draw_preview(int index, std::mt19937& random, const std::filesystem::path* foreign) {
  const std::size_t faces = foreign ? 1 : loot_faces().size();
  const auto i = static_cast<std::size_t>(index);
  const cv::Size sizes[] = {{1600, 900}, {1280, 720}};
  const char* separators[] = {",", " ", ""};
  const char* grounds[] = {"blotchy", "grass", "village", "dusk"};
  std::uniform_real_distribution<double> height_share(0.72, 0.9);
  std::uniform_real_distribution<double> blur(0.4, 0.8);
  std::uniform_int_distribution<int> outline(2, 3);
  std::uniform_int_distribution<int> shadow(0, 3);
  std::uniform_int_distribution<int> quality(70, 95);

  LootPreview preview;
  preview.index = index;
  preview.face = foreign ? loot_faces().size() : i % faces;
  // The index is read as digits of a mixed base: face first, then size, ground and separator. With
  // 8 faces, index 77 gives face 5; 77 / 8 = 9 then gives size 1 (1280x720), ground 9 / 2 % 4 = 0
  // (blotchy) and separator 9 / 8 = 1 (a space). The combinations come round again after 8 * 2 * 4
  // * 3 = 192 previews.
  const cv::Size size = sizes[(i / faces) % 2];
  const std::size_t style = (i / faces / 2) % 4;
  preview.ground = grounds[style];
  cv::Mat frame = style == 0   ? blotchy(size, random)
                  : style == 1 ? grass(size, random)
                  : style == 2 ? village(size, random)
                               : dusk(size, random);
  add_noise_dots(frame, random, 900);

  const std::string separator = separators[(i / faces / 8) % 3];
  preview.truth = {draw_value(random), draw_value(random), draw_value(random)};
  preview.gold_text = grouped(preview.truth.gold, separator);
  preview.elixir_text = grouped(preview.truth.elixir, separator);
  preview.dark_text = grouped(preview.truth.dark, separator);
  // Drawn once per preview, so the three figures share height ratio, outline and shadow.
  const double share = height_share(random);
  const int thickness = outline(random);
  const int cast = shadow(random);
  const std::pair<const char*, const std::string*> figures[] = {
      {"gold", &preview.gold_text}, {"elixir", &preview.elixir_text}, {"dark", &preview.dark_text}};
  TextPainter& painter = painter_for(foreign ? *foreign : loot_faces()[preview.face].file);
  for (const auto& [key, text] : figures) {
    const cv::Rect box = ratio_rect(default_loot_regions().at(key), size);
    const int height = std::max(8, static_cast<int>(box.height * share));
    painter.draw_in_box(frame, *text, box, height, cv::Scalar(255, 255, 255), {25, 20, 15},
                        thickness, std::max(2, box.height / 6), cast);
  }
  cv::GaussianBlur(frame, frame, {0, 0}, blur(random));
  jpeg_noise(frame, quality(random));
  preview.frame = frame;
  return preview;
}

// Each preview draws from its own stream, so one can be drawn without the others.
std::mt19937 stream_for(int index, std::uint32_t seed) {
  // The sequence mixes both numbers; a plain sum would give index 1 of seed 2024 the same stream
  // as index 0 of seed 2025.
  std::seed_seq sequence{seed, static_cast<std::uint32_t>(index)};
  return std::mt19937(sequence);
}

}  // namespace

std::string grouped(std::int64_t value, const std::string& separator) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Looks at how many digits are still to come: 1234567 gets its marks before the 2 and the 5,
    // with 6 and 3 left. The test on i keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

namespace {

// Resets the calling thread's OpenCV generator and leaves it changed for whatever runs next.
LootPreview seeded_preview(int index, std::uint32_t seed, const std::filesystem::path* foreign) {
  std::mt19937 random = stream_for(index, seed);
  // The grounds' noise comes from OpenCV's own generator: seeded here too, so that a preview
  // does not depend on what was drawn before it.
  cv::theRNG().state = (static_cast<std::uint64_t>(random()) << 32) | random();
  return draw_preview(index, random, foreign);
}

}  // namespace

LootPreview loot_preview(int index, std::uint32_t seed) {
  return seeded_preview(index, seed, nullptr);
}

// With a single face the index moves through sizes and grounds eight times faster, so index 1 is
// already 1280x720 here but 1600x900 in the corpus.
LootPreview loot_preview_in(const std::filesystem::path& font, int index, std::uint32_t seed) {
  return seeded_preview(index, seed, &font);
}

std::vector<LootPreview> generate_loot_corpus(int count, std::uint32_t seed) {
  std::vector<LootPreview> corpus;
  // A negative count must not reach the cast, where it would become a huge size; it yields an
  // empty corpus.
  corpus.reserve(static_cast<std::size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) corpus.push_back(loot_preview(i, seed));
  return corpus;
}

}  // namespace ravelin::testing
