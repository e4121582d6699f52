// The loot reader over a fixed sample of the bench's corpus: in every face, previews that
// today's reader got wrong (chosen by engine_read_accuracy --hardest), each read exactly.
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
  const int sample[] = {14,  567, 980, 1638, 568, 1947, 1,   8,   44,  121,  142, 163, 171, 199,
                        381, 493, 158, 256,  270, 284,  572, 586, 936, 1916, 20,  90,  97,  132};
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
