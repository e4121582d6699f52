#pragma once
// A generated corpus of opponent previews: loot figures in the engine's loot boxes, white bold
// digits with a dark outline and drop shadow over varied textured grounds, in several bold
// faces, at two display sizes, a little blurred and JPEG-compressed. Deterministic for a seed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/number_reading.h"

namespace ravelin::testing {

struct LootPreview {
  cv::Mat frame;          // BGR
  Loot truth;             // the values drawn
  std::string gold_text;  // as drawn, with its separators
  std::string elixir_text;
  std::string dark_text;
  std::string ground;    // the ground's style
  std::size_t face = 0;  // index into loot_faces(); its size for a face from outside the list
  int index = 0;         // place in the corpus; the same index and seed give the same preview
};

// `count` previews, faces taking turns; the same seed gives the same corpus.
std::vector<LootPreview> generate_loot_corpus(int count, std::uint32_t seed = 2024);

// Just the preview at `index` of the corpus for `seed`, without drawing the others.
LootPreview loot_preview(int index, std::uint32_t seed = 2024);

// The preview at `index` drawn in `font` instead of a face of the list, with everything else
// drawn as the corpus does (sizes, grounds, separators taking turns): a check on a face that the
// reader was neither trained nor tuned on.
LootPreview loot_preview_in(const std::filesystem::path& font, int index,
                            std::uint32_t seed = 2024);

// 1234567 with "," -> "1,234,567"; with " " -> "1 234 567"; with "" -> "1234567".
std::string grouped(std::int64_t value, const std::string& separator);

}  // namespace ravelin::testing
