// The loot reader over a fixed sample of the bench's corpus: in every face (the held-out one
// too), previews that today's reader got wrong (chosen by engine_read_accuracy --hardest), each
// read exactly.
#include <string>

#include <gtest/gtest.h>

#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/ocr.h"
#include "tests/support/loot_corpus.h"
#include "tests/support/loot_faces.h"

namespace ravelin {

void PrintTo(const Loot& loot, std::ostream* out);

namespace {

TEST(LootAccuracy, HardPreviewsOfEveryFaceAreReadExactly) {
  const int sample[] = {832, 1552, 0,   8,   1145, 1305, 1321, 1425, 98, 250, 290,
                        346, 35,   307, 611, 715,  12,   20,   28,   36, 5,   13,
                        21,  29,   86,  134, 166,  262,  15,   39,   47, 63};
  TesseractOcr ocr;
  std::vector<int> faces_seen(testing::loot_faces().size(), 0);
  for (int index : sample) {
    const testing::LootPreview preview = testing::loot_preview(index);
    ++faces_seen[preview.face];
    EXPECT_EQ(read_resources(preview.frame, default_loot_regions(), ocr), preview.truth)
        << "#" << index << " in " << testing::loot_faces()[preview.face].name << ": '"
        << preview.gold_text << "' '" << preview.elixir_text << "' '" << preview.dark_text << "'";
  }
  for (std::size_t face = 0; face < faces_seen.size(); ++face) {
    EXPECT_GE(faces_seen[face], 3) << testing::loot_faces()[face].name;
  }
}

}  // namespace
}  // namespace ravelin
