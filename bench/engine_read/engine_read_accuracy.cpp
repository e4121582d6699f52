// Accuracy of the loot reading on a generated corpus of opponent previews in several bold faces:
// per face, the share of previews whose three values are all read exactly, by today's reader
// and by the engine's (read_resources), measured in the same run; values read wrong (a number
// that is not the truth) are counted apart from values given up as unreadable (0). The held-out
// face is one nothing in the reader was tuned on.
//
//   engine_read_accuracy [COUNT] [--write DIR] [--hardest N] [--tuned-only] [--engine-only]
//                        [--only INDEX] [--face INDEX] [--seed SEED] [--font FILE]
//     COUNT          previews, faces taking turns (default 300 per face)
//     --write        also writes the previews as PNG with truth.txt
//     --hardest      lists N previews of each face that the engine reads right, today's misses
//                    first, for the accuracy test's fixed sample
//     --tuned-only   leaves the held-out face out, for rounds of tuning: nothing of it is seen
//     --engine-only  leaves today's reader out (its columns stay empty), for quicker rounds
//     --only         reads the one preview of that index (of a tuned face), to follow a misread
//     --face         reads only the previews of that tuned face (its index in the face list)
//     --seed         draws another corpus (default 2024), for rarer failures of the tuned faces
//     --font         draws every preview in that font file instead, a face from outside the list
// The held-out face's misreads are listed only with --show-held-out, so that tuning never
// looks at them.
// Exits 1 when any face's all-three-exact share is below 99.5 %.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/engine_read/todays_loot_reader.h"
#include "bot_engine_adb/image_io.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "tests/support/loot_corpus.h"
#include "tests/support/loot_faces.h"

namespace {

using namespace ravelin;
using testing::LootPreview;

struct Tally {
  int previews = 0;
  int exact = 0;
  int wrong_values = 0;       // a number read that is not the truth
  int unreadable_values = 0;  // 0 read where the truth is not 0
  std::vector<std::string> misreads;

  void count(const LootPreview& preview, const Loot& read) {
    ++previews;
    const std::int64_t truths[] = {preview.truth.gold, preview.truth.elixir, preview.truth.dark};
    const std::int64_t reads[] = {read.gold, read.elixir, read.dark};
    for (int k = 0; k < 3; ++k) {
      if (reads[k] == truths[k]) continue;
      (reads[k] == 0 ? unreadable_values : wrong_values) += 1;
    }
    if (read == preview.truth) {
      ++exact;
      return;
    }
    misreads.push_back(fmt::format("#{} {} {}x{} '{}' '{}' '{}' read {} {} {}", preview.index,
                                   preview.ground, preview.frame.cols, preview.frame.rows,
                                   preview.gold_text, preview.elixir_text, preview.dark_text,
                                   read.gold, read.elixir, read.dark));
  }
  double share() const { return previews ? 100.0 * exact / previews : 0.0; }
};

void write_preview(const LootPreview& preview, const std::string& face,
                   const std::filesystem::path& folder, std::ofstream& truth) {
  const std::string name = fmt::format("preview_{:04}.png", preview.index);
  if (!write_image(folder / name, preview.frame)) {
    throw std::runtime_error("cannot write " + (folder / name).string());
  }
  truth << name << ' ' << preview.truth.gold << ' ' << preview.truth.elixir << ' '
        << preview.truth.dark << " '" << face << "'\n";
}

}  // namespace

int main(int argc, char** argv) {
  ensure_single_thread_ocr(argc, argv);
  const auto& faces = testing::loot_faces();
  int count = static_cast<int>(faces.size()) * 300;
  int hardest = 0;
  bool tuned_only = false;
  bool engine_only = false;
  bool show_held_out = false;
  int only = -1;
  int face_only = -1;
  std::string write_to;
  std::uint32_t seed = 2024;
  std::filesystem::path font;
  const auto usage = [] {
    fmt::print(stderr,
               "usage: engine_read_accuracy [COUNT] [--write DIR] [--hardest N] [--tuned-only] "
               "[--engine-only] [--only INDEX] [--face INDEX] [--seed SEED] [--font FILE] "
               "[--show-held-out]\n");
    return 2;
  };
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--tuned-only") {
        tuned_only = true;
      } else if (arg == "--engine-only") {
        engine_only = true;
      } else if (arg == "--show-held-out") {
        show_held_out = true;
      } else if (arg == "--write" && i + 1 < argc) {
        write_to = argv[++i];
      } else if (arg == "--seed" && i + 1 < argc) {
        seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
      } else if (arg == "--font" && i + 1 < argc) {
        font = argv[++i];
      } else if (arg == "--face" && i + 1 < argc) {
        face_only = std::stoi(argv[++i]);
      } else if (arg == "--only" && i + 1 < argc) {
        only = std::stoi(argv[++i]);
      } else if (arg == "--hardest" && i + 1 < argc) {
        hardest = std::stoi(argv[++i]);
      } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
        count = std::stoi(arg);
      } else {
        return usage();
      }
    }
  } catch (const std::logic_error&) {  // a number that is none, or out of range
    return usage();
  }
  std::ofstream truth;
  if (!write_to.empty()) {
    std::filesystem::create_directories(write_to);
    truth.open(std::filesystem::path(write_to) / "truth.txt");
  }

  TesseractOcr ocr;
  // One row past the list's faces for a face from outside it.
  const std::size_t rows = faces.size() + 1;
  std::vector<Tally> today(rows);
  std::vector<Tally> engine(rows);
  // Per face, the previews the engine reads right, today's misses first: the fixed sample of
  // the accuracy test.
  std::vector<std::vector<std::pair<int, int>>> hard(rows);
  int drawn = 0;
  if (font.empty() && only >= 0 && faces[static_cast<std::size_t>(only) % faces.size()].held_out) {
    fmt::print(stderr, "preview {} is of the held-out face\n", only);
    return 2;
  }
  if (face_only >= 0 && (static_cast<std::size_t>(face_only) >= faces.size() ||
                         faces[static_cast<std::size_t>(face_only)].held_out)) {
    fmt::print(stderr, "face {} is not a tuned face\n", face_only);
    return 2;
  }
  if (!font.empty() && !std::filesystem::exists(font)) {
    fmt::print(stderr, "font {} not found\n", font.string());
    return 2;
  }
  for (int index = only >= 0 ? only : 0; index < (only >= 0 ? only + 1 : count); ++index) {
    // One preview at a time: the whole corpus at once would take gigabytes.
    const std::size_t face = static_cast<std::size_t>(index) % faces.size();
    if (font.empty() && tuned_only && faces[face].held_out) continue;
    if (font.empty() && face_only >= 0 && face != static_cast<std::size_t>(face_only)) continue;
    const LootPreview preview = font.empty() ? testing::loot_preview(index, seed)
                                             : testing::loot_preview_in(font, index, seed);
    ++drawn;
    if (!write_to.empty()) {
      write_preview(preview, font.empty() ? faces[preview.face].name : font.stem().string(),
                    write_to, truth);
    }
    const Loot old_read =
        engine_only ? Loot{}
                    : bench::todays_read_resources(preview.frame, default_loot_regions(), ocr);
    const Loot new_read = read_resources(preview.frame, default_loot_regions(), ocr);
    today[preview.face].count(preview, old_read);
    engine[preview.face].count(preview, new_read);
    if (new_read == preview.truth) {
      hard[preview.face].emplace_back(old_read == preview.truth ? 0 : 1, preview.index);
    }
  }

  fmt::print(
      "loot previews: {} in {} faces (values 0 to 20,000,000; 1600x900 and 1280x720; "
      "seed {})\n",
      drawn, font.empty() ? faces.size() : 1, seed);
  fmt::print("{:<24} {:>8} | {:>8} {:>6} {:>6} | {:>8} {:>6} {:>6}\n", "face", "previews",
             "today %", "wrong", "unread", "engine %", "wrong", "unread");
  bool goal_met = true;
  const auto row = [&](const std::string& name, const Tally& old_tally, const Tally& new_tally) {
    fmt::print("{:<24} {:>8} | {:>8.2f} {:>6} {:>6} | {:>8.2f} {:>6} {:>6}\n", name,
               new_tally.previews, old_tally.share(), old_tally.wrong_values,
               old_tally.unreadable_values, new_tally.share(), new_tally.wrong_values,
               new_tally.unreadable_values);
  };
  Tally old_all;
  Tally new_all;
  const auto name_of = [&](std::size_t f) {
    if (f == faces.size()) return font.stem().string() + " (outside the list)";
    return faces[f].name + (faces[f].held_out ? " (held out)" : "");
  };
  const auto held_out = [&](std::size_t f) { return f < faces.size() && faces[f].held_out; };
  for (std::size_t f = 0; f < rows; ++f) {
    if (engine[f].previews == 0) continue;
    row(name_of(f), today[f], engine[f]);
    if (engine[f].share() < 99.5) goal_met = false;
    for (Tally* all : {&old_all, &new_all}) {
      const Tally& part = all == &old_all ? today[f] : engine[f];
      all->previews += part.previews;
      all->exact += part.exact;
      all->wrong_values += part.wrong_values;
      all->unreadable_values += part.unreadable_values;
    }
  }
  row("all faces", old_all, new_all);
  for (std::size_t f = 0; f < rows; ++f) {
    if (engine[f].misreads.empty()) continue;
    if (held_out(f) && !show_held_out) {
      fmt::print("engine misreads, {}: {} (held out: listed only with --show-held-out)\n",
                 faces[f].name, engine[f].misreads.size());
      continue;
    }
    fmt::print("engine misreads, {}:\n", name_of(f));
    for (const auto& line : engine[f].misreads) fmt::print("    {}\n", line);
  }
  if (hardest > 0) {
    fmt::print("hardest previews read right, per face (index):");
    for (std::size_t f = 0; f < rows; ++f) {
      auto& list = hard[f];
      std::stable_sort(list.begin(), list.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      for (int k = 0; k < hardest && k < static_cast<int>(list.size()); ++k) {
        fmt::print(" {}", list[static_cast<std::size_t>(k)].second);
      }
    }
    fmt::print("\n");
  }
  fmt::print("goal (every face >= 99.5 % all-three-exact): {}\n", goal_met ? "met" : "NOT met");
  return goal_met ? 0 : 1;
}
