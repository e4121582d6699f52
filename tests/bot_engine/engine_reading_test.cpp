#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bot_engine/engine_fixture.h"
#include "tests/support/text_render.h"

namespace ravelin {
namespace {

using testing::EngineTest;
using Names = std::vector<std::string>;

class LootDecision : public EngineTest {
 protected:
  // Answers of the OCR stand-in for one preview (no value below 100, so one read each).
  void shows(std::int64_t gold, std::int64_t elixir, std::int64_t dark) {
    // The push order is the engine's reading order. A value below 100 would cause a second read,
    // which would take the answer meant for the next field.
    for (std::int64_t v : {gold, elixir, dark}) ocr->push(std::to_string(v));
  }
  std::unique_ptr<RavelinAdb> engine_with(std::int64_t gold, std::int64_t elixir,
                                          std::int64_t dark) {
    EngineSettings s = quiet_settings();
    s.gold_threshold = gold;
    s.elixir_threshold = elixir;
    s.dark_threshold = dark;
    return make_engine(s);
  }
  const cv::Mat frame = cv::Mat(900, 1600, CV_8UC3, cv::Scalar::all(0));
};

TEST_F(LootDecision, ThresholdsTakePartOnlyAboveZeroAndOneMetIsEnough) {
  struct Case {
    std::int64_t gold_t, elixir_t, dark_t;
    std::int64_t gold, elixir, dark;
    bool accepted;
  };
  // In the second row 5,000,000 elixir does not help, because its threshold of 0 leaves it out and
  // gold is one short. In the sixth row dark is the only threshold in force, and 2999 misses 3000.
  const Case cases[] = {
      {0, 0, 0, 100, 100, 100, true},
      {1000000, 0, 0, 999999, 5000000, 900000, false},
      {1000000, 0, 0, 1000000, 100, 100, true},  // equal is enough
      {1000000, 1000000, 0, 100, 1200000, 100, true},
      {1000000, 1000000, 0, 999999, 999999, 9999999, false},
      {-5, -1, 3000, 9000000, 9000000, 2999, false},  // negative is like 0
      {-5, -1, 3000, 100, 100, 3000, true},
      {0, 0, 5000, 8000000, 100, 4999, false},
  };
  // Each case has a new engine, but the OCR queue belongs to the fixture, so a case has to use up
  // exactly its three answers.
  for (const auto& c : cases) {
    auto engine = engine_with(c.gold_t, c.elixir_t, c.dark_t);
    shows(c.gold, c.elixir, c.dark);
    EXPECT_EQ(engine->check_loot(frame), c.accepted)
        << c.gold_t << "/" << c.elixir_t << "/" << c.dark_t << " vs " << c.gold << "/" << c.elixir
        << "/" << c.dark;
  }
}

// Elixir and dark are added although their thresholds are 0: 250,000 + 100 = 250,100 and 3,000 +
// 100 = 3,100. Gold skips the rejected 999,999 and ends at 3,000,000.
TEST_F(LootDecision, AcceptedLootAddsAllThreeValuesAndRejectedAddsNothing) {
  auto engine = engine_with(1000000, 0, 0);
  shows(1000000, 250000, 3000);
  EXPECT_TRUE(engine->check_loot(frame));
  shows(999999, 900000, 9000);
  EXPECT_FALSE(engine->check_loot(frame));
  shows(2000000, 100, 100);
  EXPECT_TRUE(engine->check_loot(frame));
  EXPECT_EQ(engine->total_gold, 3000000);
  EXPECT_EQ(engine->total_elixir, 250100);
  EXPECT_EQ(engine->total_dark, 3100);
}

TEST_F(LootDecision, AllZeroThresholdsAcceptEveryOpponentZerosIncluded) {
  auto engine = engine_with(0, 0, 0);
  // Nothing readable: every value is 0, each read twice (below 100).
  EXPECT_TRUE(engine->check_loot(frame));
  // Three values read twice each make six calls, all with no answer queued.
  EXPECT_EQ(ocr->calls(), 6U);
  EXPECT_EQ(engine->total_gold + engine->total_elixir + engine->total_dark, 0);
  EXPECT_EQ(logged(), Names{"🔎 Rakip ganimeti: 0 altın | 0 iksir | 0 karanlık"});
}

TEST_F(LootDecision, LogsTheLootWithThousandsSeparated) {
  auto engine = engine_with(0, 0, 0);
  // Four answers for three values: the "0" is below 100 and asks for one more read. Without the
  // empty answer, that read would take the 8500 meant for dark.
  ocr->push("1234567");
  ocr->push("0");
  ocr->push("");  // elixir's widened second read
  ocr->push("8500");
  engine->check_loot(frame);
  EXPECT_EQ(logged(), Names{"🔎 Rakip ganimeti: 1,234,567 altın | 0 iksir | 8,500 karanlık"});
}

// The figures are painted into the engine's own regions, so the picture follows if the ratios
// change. Commas and spaces both have to vanish as separators. Gold of 608,496 passes the 500,000
// threshold, which puts the exact readings into the totals.
TEST_F(LootDecision, ReadsARenderedPreviewWithTesseract) {
  EngineSettings s = quiet_settings();
  s.gold_threshold = 500000;
  auto engine = make_engine(s, /*real_ocr=*/true);
  testing::TextPainter painter;
  cv::Mat preview = testing::textured_ground({1600, 900}, 77, 600);
  const std::pair<const char*, const char*> figures[] = {
      {"gold", "608,496"}, {"elixir", "1 049 380"}, {"dark", "6,089"}};
  for (const auto& [key, text] : figures) {
    testing::draw_loot_figure(painter, preview,
                              ratio_rect(engine->loot_region_ratio.at(key), preview.size()), text);
  }
  EXPECT_TRUE(engine->check_loot(preview));
  EXPECT_EQ(engine->total_gold, 608496);
  EXPECT_EQ(engine->total_elixir, 1049380);
  EXPECT_EQ(engine->total_dark, 6089);
  EXPECT_EQ(logged(), Names{"🔎 Rakip ganimeti: 608,496 altın | 1,049,380 iksir | 6,089 karanlık"});
}

TEST_F(EngineTest, ReadingsUseTheEnginesRegions) {
  auto engine = make_engine(quiet_settings());
  const cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar::all(0));
  ocr->push("kırmızı alana");
  EXPECT_TRUE(engine->check_farkli_birim_sec(frame));
  // The first read gives a single digit, so the engine reads again on a larger crop, and the
  // second answer is the one returned.
  ocr->push("1");
  ocr->push("12");
  EXPECT_EQ(engine->_read_unit_count(frame, 300, 780, 100, 120), 12);
  ocr->push("4096");
  EXPECT_EQ(engine->_read_loot_value(frame, "dark"), 4096);
  // The sizes show which crop reached the OCR: each is tripled and then given a fixed margin, 30
  // in all for the warning and 40 for numbers. The repeated count read grows from 100x60 to
  // 140x66. The 257x33 loot crop becomes 811x139.
  const auto sizes = ocr->image_sizes();
  ASSERT_EQ(sizes.size(), 4U);
  EXPECT_EQ(sizes[0], cv::Size(960 * 3 + 30, 108 * 3 + 30));
  EXPECT_EQ(sizes[1], cv::Size(100 * 3 + 40, 60 * 3 + 40));
  EXPECT_EQ(sizes[2], cv::Size(140 * 3 + 40, 66 * 3 + 40));
  EXPECT_EQ(sizes[3], cv::Size(257 * 3 + 40, 33 * 3 + 40));
  EXPECT_EQ(engine->_crop_ratio(frame, engine->loot_region_ratio.at("gold")).size(),
            cv::Size(257, 33));
}

}  // namespace
}  // namespace ravelin
