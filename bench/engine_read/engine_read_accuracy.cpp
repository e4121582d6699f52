// Accuracy of the loot reading on a generated corpus of opponent previews: the share of
// previews whose three values are all read exactly, for the engine's pipeline (read_resources)
// and for two other ways of cleaning the mask, with the misreads listed.
//
//   engine_read_accuracy [COUNT] [--write DIR]     (COUNT defaults to 600)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "bench/engine_read/loot_corpus.h"
#include "bot_engine_adb/image_io.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "bot_engine_adb/screen/text.h"

namespace {

using namespace ravelin;
using Cleaner = std::function<cv::Mat(const cv::Mat&)>;

// Outer contours drawn filled and nothing else: the holes of 0, 4, 6, 8, 9 closed.
cv::Mat filled_outlines(const cv::Mat& mask) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  cv::Mat out = cv::Mat::zeros(mask.size(), CV_8UC1);
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (cv::contourArea(contours[i]) > 40) {
      cv::drawContours(out, contours, static_cast<int>(i), cv::Scalar(255), cv::FILLED);
    }
  }
  return out;
}

// Holes kept, noise dots judged by their area alone (no height rule).
cv::Mat area_rule_only(const cv::Mat& mask) { return clean_mask(mask); }

// The number reading with another cleaner; everything else as the engine does it.
std::int64_t read_number(const cv::Mat& crop, const Cleaner& cleaner, OcrReader& ocr) {
  cv::Mat scaled;
  cv::resize(crop, scaled, cv::Size(), 3, 3, cv::INTER_CUBIC);
  cv::Mat hsv;
  cv::cvtColor(scaled, hsv, cv::COLOR_BGR2HSV);
  cv::Mat white;
  cv::inRange(hsv, cv::Scalar(0, 0, 180), cv::Scalar(180, 60, 255), white);
  cv::Mat figures;
  cv::bitwise_not(cleaner(white), figures);
  cv::copyMakeBorder(figures, figures, 20, 20, 20, 20, cv::BORDER_CONSTANT, cv::Scalar(255));
  return digits_value(ocr.digits(figures));
}

std::int64_t read_value(const cv::Mat& frame, RatioBox box, const Cleaner& cleaner,
                        OcrReader& ocr) {
  std::int64_t value = read_number(crop_ratio(frame, box), cleaner, ocr);
  if (value < 100) {
    box.x1 = std::min(box.x1 + 0.03, 1.0);
    value = std::max(value, read_number(crop_ratio(frame, box), cleaner, ocr));
  }
  return value;
}

bool has_holed_digit(std::int64_t value) {
  return std::to_string(value).find_first_of("04689") != std::string::npos;
}

struct Tally {
  std::string name;
  int exact = 0;
  int values_holed = 0, values_holed_exact = 0;
  int values_plain = 0, values_plain_exact = 0;
  std::vector<std::string> misreads;

  void count_value(std::int64_t truth, std::int64_t read) {
    (has_holed_digit(truth) ? values_holed : values_plain) += 1;
    if (truth == read) (has_holed_digit(truth) ? values_holed_exact : values_plain_exact) += 1;
  }
};

void report(const Tally& tally, std::size_t total, bool list) {
  const auto share = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
  fmt::print(
      "{:<34} {:>4}/{} previews exact = {:6.2f} %   values with 0/4/6/8/9: {:6.2f} %   "
      "others: {:6.2f} %\n",
      tally.name, tally.exact, total, share(tally.exact, static_cast<int>(total)),
      share(tally.values_holed_exact, tally.values_holed),
      share(tally.values_plain_exact, tally.values_plain));
  if (!list) return;
  for (const auto& line : tally.misreads) fmt::print("    {}\n", line);
}

void write_corpus(const std::vector<bench::LootPreview>& corpus,
                  const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream truth(folder / "truth.txt");
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const std::string name = fmt::format("preview_{:04}.png", i);
    if (!write_image(folder / name, corpus[i].frame)) {
      throw std::runtime_error("cannot write " + (folder / name).string());
    }
    truth << name << ' ' << corpus[i].truth.gold << ' ' << corpus[i].truth.elixir << ' '
          << corpus[i].truth.dark << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  ensure_single_thread_ocr(argc, argv);
  int count = 600;
  std::string write_to;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write" && i + 1 < argc) {
      write_to = argv[++i];
    } else {
      count = std::stoi(arg);
    }
  }
  const auto corpus = bench::generate_loot_corpus(count);
  if (!write_to.empty()) {
    write_corpus(corpus, write_to);
    fmt::print("wrote {} previews and truth.txt to {}\n", corpus.size(), write_to);
  }

  TesseractOcr ocr;
  Tally engine;
  engine.name = "engine: holes kept + height rule";
  Tally filled;
  filled.name = "outer contours filled (as written)";
  Tally height;
  height.name = "holes kept, area rule only";
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const auto& preview = corpus[i];
    const Loot truth = preview.truth;
    const Loot read = read_resources(preview.frame, default_loot_regions(), ocr);
    for (auto* variant : {&filled, &height}) {
      const Cleaner cleaner =
          variant == &filled ? Cleaner(filled_outlines) : Cleaner(area_rule_only);
      Loot other;
      other.gold = read_value(preview.frame, default_loot_regions().at("gold"), cleaner, ocr);
      other.elixir = read_value(preview.frame, default_loot_regions().at("elixir"), cleaner, ocr);
      other.dark = read_value(preview.frame, default_loot_regions().at("dark"), cleaner, ocr);
      variant->count_value(truth.gold, other.gold);
      variant->count_value(truth.elixir, other.elixir);
      variant->count_value(truth.dark, other.dark);
      if (other == truth) {
        ++variant->exact;
      } else {
        variant->misreads.push_back(fmt::format("#{} {}: {} {} {} read {} {} {}", i, preview.ground,
                                                truth.gold, truth.elixir, truth.dark, other.gold,
                                                other.elixir, other.dark));
      }
    }
    engine.count_value(truth.gold, read.gold);
    engine.count_value(truth.elixir, read.elixir);
    engine.count_value(truth.dark, read.dark);
    if (read == truth) {
      ++engine.exact;
    } else {
      engine.misreads.push_back(fmt::format("#{} {} {}x{}: '{}' '{}' '{}' read {} {} {}", i,
                                            preview.ground, preview.frame.cols, preview.frame.rows,
                                            preview.gold_text, preview.elixir_text,
                                            preview.dark_text, read.gold, read.elixir, read.dark));
    }
  }
  fmt::print("loot previews: {} (values 0 to 20,000,000; 1600x900 and 1280x720)\n", corpus.size());
  report(filled, corpus.size(), false);
  report(height, corpus.size(), true);
  report(engine, corpus.size(), true);
  return engine.exact * 100 >= static_cast<int>(corpus.size()) * 99 ? 0 : 1;
}
