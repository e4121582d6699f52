// Accuracy of the unit-count reading ("x12" at a card's lower edge) across the loot corpus's
// bold faces: per face, the share of cards whose count is read exactly, counts read wrong
// apart from counts given up (0). Cards of two display sizes over textured grounds, outlined,
// a little blurred and JPEG-compressed, as the battle card bar shows them.
//
//   unit_count_accuracy [CARDS_PER_FACE] [--tuned-only] [--misreads]
//     CARDS_PER_FACE  default 150
//     --tuned-only    leaves the held-out face out, for rounds of tuning
//     --misreads      lists the cards read wrong or not at all (never the held-out face's)
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "bot_engine_adb/screen/unit_count.h"
#include "tests/support/loot_faces.h"
#include "tests/support/text_render.h"

namespace {

using namespace ravelin;

struct Card {
  cv::Mat frame;
  cv::Point centre;
  cv::Size size;
  std::int64_t count = 0;
};

Card draw_card(testing::TextPainter& painter, std::mt19937& random, int index) {
  const bool large = index % 2 == 0;
  const cv::Size frame_size = large ? cv::Size(1600, 900) : cv::Size(1280, 720);
  const double scale = large ? 1.0 : 0.8;
  Card card;
  card.size = {static_cast<int>(100 * scale), static_cast<int>(120 * scale)};
  card.centre = {static_cast<int>(std::uniform_int_distribution<int>(200, 1200)(random) * scale),
                 static_cast<int>(780 * scale)};
  card.count = std::uniform_int_distribution<int>(1, 250)(random);
  card.frame = testing::textured_ground(frame_size, static_cast<std::uint32_t>(random()), 200);
  const cv::Rect body(card.centre.x - card.size.width / 2, card.centre.y - card.size.height / 2,
                      card.size.width, card.size.height);
  std::uniform_int_distribution<int> channel(30, 160);
  cv::rectangle(card.frame, body, cv::Scalar(channel(random), channel(random), channel(random)),
                cv::FILLED);
  const int height = static_cast<int>(std::uniform_int_distribution<int>(24, 30)(random) * scale);
  const int lower_edge = card.centre.y + card.size.height / 2;
  const cv::Rect label(body.x + static_cast<int>(10 * scale), lower_edge - height / 2 - 1,
                       body.width, height + 2);
  painter.draw_in_box(card.frame, fmt::format("x{}", card.count), label, height,
                      cv::Scalar(255, 255, 255), {20, 20, 20},
                      std::uniform_int_distribution<int>(2, 3)(random), 4,
                      std::uniform_int_distribution<int>(0, 2)(random));
  cv::GaussianBlur(card.frame, card.frame, {0, 0},
                   std::uniform_real_distribution<double>(0.4, 0.8)(random));
  std::vector<uchar> bytes;
  cv::imencode(".jpg", card.frame, bytes,
               {cv::IMWRITE_JPEG_QUALITY, std::uniform_int_distribution<int>(70, 95)(random)});
  card.frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
  return card;
}

}  // namespace

int main(int argc, char** argv) {
  ensure_single_thread_ocr(argc, argv);
  int per_face = 150;
  bool tuned_only = false;
  bool misreads = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tuned-only") {
      tuned_only = true;
    } else if (arg == "--misreads") {
      misreads = true;
    } else {
      per_face = std::stoi(arg);
    }
  }
  const auto& faces = testing::loot_faces();
  TesseractOcr ocr;
  fmt::print("unit counts: {} cards per face, x1 to x250, 1600x900 and 1280x720\n", per_face);
  fmt::print("{:<28} {:>8} {:>6} {:>6}\n", "face", "exact %", "wrong", "unread");
  std::vector<std::string> listed;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (tuned_only && faces[f].held_out) continue;
    testing::TextPainter painter(faces[f].file);
    std::mt19937 random(static_cast<std::uint32_t>(1000 + f));
    int exact = 0;
    int wrong = 0;
    int unread = 0;
    for (int i = 0; i < per_face; ++i) {
      const Card card = draw_card(painter, random, i);
      const std::int64_t read = read_unit_count(card.frame, card.centre, card.size, ocr);
      if (read == card.count) {
        ++exact;
        continue;
      }
      ++(read == 0 ? unread : wrong);
      if (misreads && !faces[f].held_out) {
        listed.push_back(fmt::format("{} #{} {}x{} x{} read {}", faces[f].name, i, card.frame.cols,
                                     card.frame.rows, card.count, read));
      }
    }
    fmt::print("{:<28} {:>8.2f} {:>6} {:>6}\n",
               faces[f].name + (faces[f].held_out ? " (held out)" : ""),
               100.0 * exact / std::max(1, per_face), wrong, unread);
  }
  for (const std::string& line : listed) fmt::print("    {}\n", line);
  return 0;
}
