#include "bot_engine_adb/screen/number_reading.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/screen/components.h"
#include "bot_engine_adb/screen/digit_classifier.h"
#include "bot_engine_adb/screen/glyph_shapes.h"
#include "bot_engine_adb/screen/text.h"
#include "tests/support/loot_corpus.h"
#include "tests/support/loot_faces.h"
#include "tests/support/scripted_ocr.h"
#include "tests/support/text_render.h"

namespace ravelin {

void PrintTo(const Loot& loot, std::ostream* out) {
  *out << loot.gold << " / " << loot.elixir << " / " << loot.dark;
}

namespace {

using testing::ScriptedOcr;
using testing::TextPainter;

// An opponent preview: the three figures in their loot boxes over a textured ground.
cv::Mat preview(cv::Size size, const std::string& gold, const std::string& elixir,
                const std::string& dark, std::uint32_t seed) {
  TextPainter painter;
  cv::Mat frame = testing::textured_ground(size, seed, 600);
  const std::pair<const char*, const std::string*> figures[] = {
      {"gold", &gold}, {"elixir", &elixir}, {"dark", &dark}};
  for (const auto& [key, text] : figures) {
    testing::draw_loot_figure(painter, frame, ratio_rect(default_loot_regions().at(key), size),
                              *text);
  }
  return frame;
}

TEST(NumberOcr, ReadsRenderedFiguresWithAnySeparator) {
  TesseractOcr ocr;
  struct Case {
    std::string text;
    std::int64_t value;
  };
  // Figures full of 0, 4, 6, 8 and 9: digits with holes, which a cleaned mask must keep open.
  const Case cases[] = {{"4 515 407", 4515407},   {"12,500", 12500},     {"x13", 13},
                        {"9,086,640", 9086640},   {"8 888", 8888},       {"640096", 640096},
                        {"19,999,999", 19999999}, {"3,721,527", 3721527}};
  TextPainter painter;
  std::uint32_t seed = 1;
  for (const auto& c : cases) {
    cv::Mat frame = testing::textured_ground({1600, 900}, seed++, 600);
    const cv::Rect box = ratio_rect(default_loot_regions().at("gold"), frame.size());
    testing::draw_loot_figure(painter, frame, box, c.text);
    EXPECT_EQ(ocr_number(frame(box), ocr), c.value) << c.text;
  }
}

TEST(NumberOcr, AGroundWithoutFiguresGivesZero) {
  TesseractOcr ocr;
  const cv::Mat frame = testing::textured_ground({1600, 900}, 99, 600);
  EXPECT_EQ(ocr_number(crop_ratio(frame, default_loot_regions().at("gold")), ocr), 0);
}

TEST(NumberOcr, HandsTheOcrTheScaledBorderedMask) {
  ScriptedOcr ocr;
  ocr.push("4 515 407");
  const cv::Mat crop(33, 257, CV_8UC3, cv::Scalar::all(0));
  EXPECT_EQ(ocr_number(crop, ocr), 4515407);
  ASSERT_EQ(ocr.image_sizes().size(), 1U);
  EXPECT_EQ(ocr.image_sizes()[0], cv::Size(257 * 3 + 40, 33 * 3 + 40));
  // Nothing white in the crop: the OCR sees a blank page.
  const cv::Mat prepared = prepare_number_image(crop);
  EXPECT_EQ(prepared.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(prepared), prepared.rows * prepared.cols);
}

TEST(LootReading, ReadsTheThreeFiguresOfAPreviewInOrder) {
  TesseractOcr ocr;
  struct Case {
    cv::Size size;
    std::string gold, elixir, dark;
    Loot loot;
  };
  const Case cases[] = {
      {{1600, 900}, "1,234,567", "808,069", "8,500", {1234567, 808069, 8500}},
      {{1280, 720}, "640 096", "20000000", "0", {640096, 20000000, 0}},
      {{1600, 900}, "86", "4 096", "3", {86, 4096, 3}},
  };
  std::uint32_t seed = 20;
  for (const auto& c : cases) {
    const cv::Mat frame = preview(c.size, c.gold, c.elixir, c.dark, seed++);
    EXPECT_EQ(read_resources(frame, default_loot_regions(), ocr), c.loot)
        << c.gold << " / " << c.elixir << " / " << c.dark;
  }
}

TEST(LootReading, AValueBelowOneHundredIsReadAgainInAWiderBox) {
  struct Case {
    std::vector<std::string> answers;
    std::int64_t value;
    std::size_t reads;
  };
  const Case cases[] = {
      {{"57", ""}, 57, 2},
      {{"57", "12"}, 57, 2},
      {{"57", "5712"}, 5712, 2},
      {{"", "0"}, 0, 2},
      {{"", "45"}, 45, 2},
      {{"7", "72"}, 72, 2},
      // A greater value that does not continue the first's digits: the reads disagree.
      {{"99", "100"}, 0, 2},
      {{"57", "1257"}, 0, 2},
      {{"57", "58"}, 0, 2},
      {{"100"}, 100, 1},
      {{"4515407"}, 4515407, 1},
  };
  const cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar::all(0));
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    for (const auto& answer : c.answers) ocr.push(answer);
    EXPECT_EQ(read_loot_value(frame, default_loot_regions().at("gold"), ocr), c.value)
        << c.answers[0];
    ASSERT_EQ(ocr.calls(), c.reads) << c.answers[0];
    if (c.reads == 2) {
      // Columns 55-311, then 55-359 (x1 + 0.03 = 0.225 of 1600).
      EXPECT_EQ(ocr.image_sizes()[0].width, 257 * 3 + 40);
      EXPECT_EQ(ocr.image_sizes()[1].width, 305 * 3 + 40);
      EXPECT_EQ(ocr.image_sizes()[1].height, ocr.image_sizes()[0].height);
    }
  }
}

TEST(LootReading, TheWiderBoxStopsAtTheFramesRightEdge) {
  ScriptedOcr ocr;
  const cv::Mat frame(200, 1000, CV_8UC3, cv::Scalar::all(0));
  EXPECT_EQ(read_loot_value(frame, {0.9, 0.1, 0.99, 0.2}, ocr), 0);
  ASSERT_EQ(ocr.calls(), 2U);
  EXPECT_EQ(ocr.image_sizes()[0].width, 90 * 3 + 40);
  EXPECT_EQ(ocr.image_sizes()[1].width, 100 * 3 + 40);
}

TEST(LootReading, NoiseDotsTooBigForTheAreaRuleAreDroppedByTheirHeight) {
  // Bright dots of 3 pixels survive the area rule once scaled 3x (about 9 x 9); in a loot box
  // they are far lower than any digit.
  TesseractOcr ocr;
  TextPainter painter;
  const char* figures[] = {"481", "84883", "2,574", "9"};
  std::uint32_t seed = 40;
  for (const char* text : figures) {
    cv::Mat frame = testing::textured_ground({1600, 900}, seed++, 0);
    const cv::Rect box = ratio_rect(default_loot_regions().at("gold"), frame.size());
    testing::draw_loot_figure(painter, frame, box, text);
    const cv::Size size = painter.size_of(text, static_cast<int>(box.height * 0.85));
    for (int x = box.x + size.width + 14; x < box.x + box.width - 4; x += 23) {
      cv::rectangle(frame, cv::Rect(x, box.y + 4 + (x % 3) * 9, 3, 3), cv::Scalar::all(240),
                    cv::FILLED);
    }
    EXPECT_EQ(read_loot_value(frame, default_loot_regions().at("gold"), ocr), digits_value(text))
        << text;
  }
}

TEST(LootReading, FigureRunningPastTheBoxIsCompletedByTheWiderRead) {
  // A figure that starts near the box's right end shows only its first digits there.
  TesseractOcr ocr;
  TextPainter painter;
  cv::Mat frame = testing::textured_ground({1600, 900}, 5, 600);
  const cv::Rect box = ratio_rect(default_loot_regions().at("gold"), frame.size());
  const cv::Rect shifted(box.x + box.width - 45, box.y, 120, box.height);
  testing::draw_loot_figure(painter, frame, shifted, "5712");
  EXPECT_EQ(read_loot_value(frame, default_loot_regions().at("gold"), ocr), 5712);
}

}  // namespace
}  // namespace ravelin

namespace ravelin {
namespace {

// A gold figure drawn at 1600x900 and its loot box's crop.
cv::Mat gold_crop(const std::string& text, std::uint32_t seed, double height_share = 0.85,
                  const std::filesystem::path& font = testing::bold_font_path()) {
  testing::TextPainter painter(font);
  cv::Mat frame = testing::textured_ground({1600, 900}, seed, 0);
  const cv::Rect box = ratio_rect(default_loot_regions().at("gold"), frame.size());
  testing::draw_loot_figure(painter, frame, box, text, height_share);
  return frame(box).clone();
}

TEST(CheckedLootReading, TheOcrsDigitsStandOnlyWhereTheClassifierAndTheShapesAgree) {
  struct Case {
    std::string drawn;
    std::vector<std::string> answers;  // the OCR's, in order
    std::int64_t value;
    std::size_t reads;
  };
  const Case cases[] = {
      // Agreed at once: one read, as before.
      {"5,711,458", {"5711458"}, 5711458, 1},
      // The first digit dropped by the first read, found in the row of glyphs alone.
      {"577,413", {"77413", "577413"}, 577413, 2},
      // A 5 seen as 9 in every read: the glyph has no counter, the classifier says 5.
      {"53,685", {"93685", "93685", "9", "9", "9"}, 53685, 5},
      // A 7 seen as 1 throughout (alone at two sizes and thinned too), in the white mask and
      // then in the one with the grey: nothing outvotes the OCR, so nothing is claimed.
      {"792", {"192", "192", "1", "1", "1", "192", "192", "1", "1", "1"}, 0, 10},
      // Seen only thinned as the 7 the classifier named.
      {"792", {"192", "192", "1", "", "7"}, 792, 5},
      // Alone at half size the OCR sees the 7 the classifier named.
      {"792", {"192", "192", "1", "7"}, 792, 4},
      // One digit invented: laid against the glyphs, the others agree with the classifier.
      {"4,096", {"40096"}, 4096, 1},
      // One digit lost: the glyph it leaves open is read alone.
      {"4,096", {"496", "496", "0"}, 4096, 3},
      // Two digits that the OCR invents or loses in every read of both masks: unreadable,
      // never a guess.
      {"4,096", {"400996", "46", "400996", "46"}, 0, 4},
      // More glyphs in doubt than are read one by one, in both masks.
      {"123,456", {"999999", "999999", "999999", "999999"}, 0, 4},
      // A 5 seen as 3 in every read: its right side is open between bar and bowl, as no 3's
      // is, and the classifier says 5.
      {"5", {"3", "3", "3", "3", "3"}, 5, 5},
      // Seen as 3 and as 9: its shape rules out both, as it does each alone.
      {"5", {"3", "3", "9", "3", "3"}, 5, 5},
      // Seen as 3 and as 8: the OCR is in doubt, and an 8 is more than a mask loses of a 5's
      // counters, so nothing outvotes it.
      {"5", {"3", "3", "8", "3", "3", "3", "3", "8", "3", "3"}, 0, 10},
      // A figure read with a 0 first is none the game draws: the 0 is an 8 or a 6 whose
      // counters the masks lost.
      {"0,519", {"0519", "0519"}, 0, 2},
  };
  std::uint32_t seed = 70;
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    for (const auto& answer : c.answers) ocr.push(answer);
    EXPECT_EQ(read_checked_number(gold_crop(c.drawn, seed++), ocr), c.value) << c.drawn;
    EXPECT_EQ(ocr.calls(), c.reads) << c.drawn;
  }
}

TEST(CheckedLootReading, AOneLostFromARunStandsWhereReadBetweenCopiesOfADigitThatStands) {
  // "11,771" in a face whose 1 is a bare stroke. The OCR loses one 1 of the "11": which of
  // them is in doubt, the 7s and the last 1 stand. Alone the second 1 reads as nothing; between
  // two copies of the 7 beside it, it must read as the 1 the classifier names it.
  struct Case {
    const char* what;
    std::string between;  // the reading of the glyph between the copies
    std::int64_t value;
  };
  const Case cases[] = {
      {"read as a 1 between the 7s", "717", 11771},
      {"read as another digit", "747", 0},
      {"the 7s not read as 7s", "111", 0},
  };
  const std::filesystem::path dosis = "/usr/share/fonts/opentype/dosis/Dosis-SemiBold.otf";
  ASSERT_TRUE(std::filesystem::exists(dosis)) << dosis << ": run scripts/bootstrap";
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    // The crop, the row of glyphs, the first 1 alone, the second alone three ways, then between.
    for (const char* answer : {"1771", "771", "1", "", "", ""}) ocr.push(answer);
    ocr.push(c.between);
    EXPECT_EQ(read_checked_number(gold_crop("11,771", 71, 0.85, dosis), ocr), c.value) << c.what;
  }
}

// The box around the white ink of a crop, in the crop's pixels.
cv::Rect ink_of(const cv::Mat& crop) {
  cv::Mat white;
  cv::inRange(crop, cv::Scalar::all(200), cv::Scalar::all(255), white);
  return cv::boundingRect(white);
}

// The boxes of the white ink's shapes in a crop, from left to right.
std::vector<cv::Rect> white_ink_boxes(const cv::Mat& crop) {
  cv::Mat white;
  cv::inRange(crop, cv::Scalar::all(200), cv::Scalar::all(255), white);
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centroids;
  const int count = cv::connectedComponentsWithStats(white, labels, stats, centroids, 8);
  std::vector<cv::Rect> boxes;
  for (int k = 1; k < count; ++k) boxes.push_back(component_box(stats, k));
  std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  return boxes;
}

TEST(CheckedLootReading, AGapThatADigitLostWholeLeftUnreadUnlessASeparatorStandsThere) {
  // A digit whose white is too dim for either mask (only its outline is left) leaves a gap as
  // wide as itself, where no separator can stand with no group of three after it; the OCR
  // reads the figure closed up. Gaps that hold a separator, or lie beside tabular 1s, do not.
  struct Case {
    std::string drawn;
    int dimmed;  // the index of the digit's white ink to dim, or -1
    std::string answer;
    std::int64_t value;
  };
  const Case cases[] = {
      {"302", 1, "32", 0},
      {"5,302", 3, "532", 0},
      {"47,302", 4, "4732", 0},
      {"1,302", 3, "132", 0},
      {"1,111,111", -1, "1111111", 1111111},
      {"4 096", -1, "4096", 4096},
      {"53,026", -1, "53026", 53026},
  };
  std::uint32_t seed = 90;
  for (const auto& c : cases) {
    cv::Mat crop = gold_crop(c.drawn, seed++);
    if (c.dimmed >= 0) {
      const std::vector<cv::Rect> boxes = white_ink_boxes(crop);
      ASSERT_GT(boxes.size(), static_cast<std::size_t>(c.dimmed)) << c.drawn;
      cv::Mat digit = crop(boxes[static_cast<std::size_t>(c.dimmed)]);
      cv::Mat white;
      cv::inRange(digit, cv::Scalar::all(200), cv::Scalar::all(255), white);
      digit.setTo(cv::Scalar::all(110), white);
    }
    ScriptedOcr ocr;
    for (int mask = 0; mask < 2; ++mask) ocr.push(c.answer);
    EXPECT_EQ(read_checked_number(crop, ocr), c.value) << c.drawn;
  }
}

TEST(CheckedLootReading, ShapesBesideTheGlyphsDecideWhetherTheyAreTheWholeFigure) {
  struct Case {
    const char* what;
    std::string drawn;
    // Where a white shape with an outline goes, against the ink's box: its left edge that many
    // ink heights after the ink's right edge (or at the crop's left side when negative), and
    // its size in ink heights.
    double after;
    double width;
    double height;
    bool filled;
    std::vector<std::string> answers;
    std::int64_t value;
    double below = 0;            // how far the shape's top lies under the ink's, in ink heights
    double height_share = 0.85;  // the figure's height against its box's
  };
  const Case cases[] = {
      {"the upper half of a digit that lost its lower half",
       "53 685",
       0.15,
       0.4,
       0.55,
       true,
       {"53685", "53685", "53685", "53685"},
       0},
      {"a pale ring far beyond the figure", "29", 2.5, 0.6, 1.0, false, {"29", "29", "0", "0"}, 29},
      // Seen as a leading 1 by the classifier and by the row of glyphs, never by the whole crop.
      {"a pale post that the box's left side cuts through",
       "86",
       -1,
       0.3,
       1.2,
       true,
       {"86", "186", "86", "186"},
       86},
      // Seen as a last digit by the classifier, with a top and a foot below the digits'.
      {"a pale shape rising from below the line right after the figure",
       "29",
       0.15,
       0.6,
       1.0,
       true,
       {"29", "29", "0", "0"},
       29,
       0.65,
       0.6},
  };
  std::uint32_t seed = 40;
  for (const auto& c : cases) {
    cv::Mat crop = gold_crop(c.drawn, seed++, c.height_share);
    const cv::Rect ink = ink_of(crop);
    const int left = c.after < 0 ? 0 : ink.x + ink.width + static_cast<int>(c.after * ink.height);
    const cv::Rect shape(left, ink.y + static_cast<int>(c.below * ink.height),
                         static_cast<int>(c.width * ink.height),
                         static_cast<int>(c.height * ink.height));
    cv::rectangle(crop, shape, cv::Scalar(25, 20, 15), 3);
    cv::rectangle(crop, shape, cv::Scalar::all(255), c.filled ? cv::FILLED : 2);
    ScriptedOcr ocr;
    for (const auto& answer : c.answers) ocr.push(answer);
    EXPECT_EQ(read_checked_number(crop, ocr), c.value) << c.what;
  }
}

TEST(CheckedLootReading, GlyphsCutFromTouchingDigitsNeedTheCropsReadingToCountThemAlike) {
  // Three digits as three glyphs; two of them as if cut from one shape of touching digits, at a
  // count guessed from widths. Every later reading reads the glyphs as cut, so only the crop's
  // own reading can tell a wrong count or a wrong digit (a cut glyph holds an edge of its
  // neighbour); without a cut, a digit it lost or misread is found in the row. A thin 1 beside
  // the cut glyphs is one the crop's reading may drop, as long as it names the cut ones.
  struct Case {
    const char* what;
    std::string drawn;
    int cut_at;  // the first of the two cut glyphs, or -1
    std::string first;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"cut, the crop reads one digit fewer, which digit unknown", "444", 1, "44", std::nullopt},
      {"cut, the crop reads as many", "444", 1, "444", 444},
      {"no cut, the crop lost a digit", "444", -1, "44", 444},
      {"cut, the crop saw another digit than the row", "444", 1, "414", std::nullopt},
      {"no cut, the crop misread a digit", "444", -1, "414", 444},
      {"cut, the crop lost the 1 beside the cut glyphs", "441", 0, "44", 441},
      {"cut, the crop lost a digit beside them that is no 1", "447", 0, "44", std::nullopt},
      {"cut, the crop lost a cut glyph's digit", "414", 1, "44", std::nullopt},
  };
  std::uint32_t seed = 12;
  for (const auto& c : cases) {
    const cv::Mat crop = gold_crop(c.drawn, seed++);
    std::vector<GlyphShape> glyphs = digit_glyphs(clean_mask(white_mask(crop)));
    ASSERT_EQ(glyphs.size(), 3U) << c.what;
    if (c.cut_at >= 0) {
      GlyphShape& left = glyphs[static_cast<std::size_t>(c.cut_at)];
      GlyphShape& right = glyphs[static_cast<std::size_t>(c.cut_at) + 1];
      left.cut_from = right.cut_from = left.box | right.box;
    }
    ScriptedOcr ocr;
    for (int i = 0; i < 8; ++i) ocr.push(c.drawn);
    EXPECT_EQ(read_glyph_digits(glyphs, c.first, ocr), c.value) << c.what;
  }
}

TEST(CheckedLootReading, AGlyphWithACounterBrokenOpenIsNotSettledAloneAgainstTheFiguresReading) {
  // A 5 whose bowl a stroke nearly closes, a pixel short: the shape of a 6 whose counter the
  // mask broke open. The figure's readings see a 6; alone it reads as the 5 the classifier
  // names, which cannot outvote them. Fully open it is a 5 as ever.
  const cv::Mat crop = gold_crop("5", 21);
  for (const bool nearly_closed : {true, false}) {
    cv::Mat mask = clean_mask(white_mask(crop));
    std::vector<GlyphShape> glyphs = digit_glyphs(mask);
    ASSERT_EQ(glyphs.size(), 1U);
    const cv::Rect box = glyphs[0].box;
    if (nearly_closed) {
      // The left side, from the middle down to the bowl's end, but for one row.
      const int stroke = std::max(3, box.width / 5);
      const int from = box.y + box.height * 2 / 5;
      const int to = box.y + box.height * 4 / 5;
      mask(cv::Rect(box.x, from, stroke, to - from)).setTo(255);
      mask(cv::Rect(box.x, (from + to) / 2, stroke, 1)).setTo(0);
      glyphs = digit_glyphs(mask);
      ASSERT_EQ(glyphs.size(), 1U);
      ASSERT_EQ(glyphs[0].holes, 0);
      ASSERT_TRUE(counter_broken_open(glyphs[0]));
    }
    ASSERT_EQ(classify_digit(glyphs[0]), '5');
    ScriptedOcr ocr;
    ocr.push("6");                              // the row of glyphs
    for (int i = 0; i < 3; ++i) ocr.push("5");  // alone
    EXPECT_EQ(read_glyph_digits(glyphs, "6", ocr),
              nearly_closed ? std::nullopt : std::optional<std::int64_t>(5))
        << (nearly_closed ? "nearly closed" : "open");
  }
}

TEST(CheckedLootReading, ASixWhoseCounterACrackOpenedStandsWhereEveryReadingSeesASix) {
  // A crack a pixel wide from a 6's counter up through its bowl (a valley of the ground): open,
  // the shape is a 5's to the classifier. With the crack closed it names a 6, and a 6 stands
  // where every reading, the figure's and the glyph's own, sees one; a reading that sees the 5
  // leaves the glyph in doubt. (Jura, a face outside the corpus, whose 6 shows it.)
  const std::filesystem::path jura = "/usr/share/fonts/opentype/jura/Jura-Bold.otf";
  ASSERT_TRUE(std::filesystem::exists(jura)) << jura << ": run scripts/bootstrap";
  const cv::Mat crop = gold_crop("6", 21, 0.85, jura);
  cv::Mat mask = clean_mask(white_mask(crop));
  std::vector<GlyphShape> glyphs = digit_glyphs(mask);
  ASSERT_EQ(glyphs.size(), 1U);
  ASSERT_EQ(glyphs[0].holes, 1);
  const cv::Rect box = glyphs[0].box;
  // Up from the counter's middle column until the crack meets the ground.
  const int x = box.x + box.width / 2;
  int y = box.y + static_cast<int>(glyphs[0].hole_centre * box.height);
  while (y > box.y && mask.at<uchar>(y, x) == 0) --y;                         // the counter
  while (y > box.y && mask.at<uchar>(y, x) != 0) mask.at<uchar>(y--, x) = 0;  // the bowl
  glyphs = digit_glyphs(mask);
  ASSERT_EQ(glyphs.size(), 1U);
  ASSERT_EQ(glyphs[0].holes, 0);
  ASSERT_TRUE(counter_broken_open(glyphs[0]));
  ASSERT_EQ(classify_digit(glyphs[0]), '5');
  ASSERT_EQ(classify_digit(breaks_closed(glyphs[0])), '6');
  for (const char* alone : {"6", "5"}) {
    ScriptedOcr ocr;
    ocr.push("6");  // the row of glyphs
    for (int i = 0; i < 3; ++i) ocr.push(alone);
    EXPECT_EQ(read_glyph_digits(glyphs, "6", ocr),
              std::string(alone) == "6" ? std::optional<std::int64_t>(6) : std::nullopt)
        << "alone " << alone;
  }
}

TEST(CheckedLootReading, AShapeStartingUnderTheLinesMiddleIsNoDigitWhereverItStands) {
  // "24,388" over the pale edge of something of the ground, white, rising from under the comma
  // to below the digits' middle: the classifier would name it a digit among the others.
  cv::Mat crop = gold_crop("24,388", 61, 0.6);
  const std::vector<cv::Rect> inks = white_ink_boxes(crop);
  ASSERT_EQ(inks.size(), 6U) << "2, 4, comma, 3, 8, 8";
  const cv::Rect four = inks[1];
  const cv::Rect edge(inks[2].x, four.y + static_cast<int>(0.6 * four.height),
                      std::max(3, static_cast<int>(0.2 * four.height)),
                      static_cast<int>(0.9 * four.height));
  cv::rectangle(crop, edge, cv::Scalar(25, 20, 15), 2);
  cv::rectangle(crop, edge, cv::Scalar::all(255), cv::FILLED);
  ScriptedOcr ocr;
  for (int i = 0; i < 16; ++i) ocr.push("24388");
  EXPECT_EQ(read_checked_number(crop, ocr), 24388);
}

TEST(CheckedLootReading, AShapeOnlyTheGreyMaskFindsBetweenDigitsIsALostDigitOnlyOnTheirLine) {
  // "5,948" with a pale patch grown onto its comma from above, as pale ground joins white ink.
  // From the digits' top down it may be a digit the white mask lost: only the grey is read,
  // and in doubt nothing. Sunk below the line, its top lower and its foot the comma's, it is no
  // digit: the white mask, read when the grey is in doubt, holds the figure. Reaching above the
  // line's top and below its foot it is no digit of the line either.
  struct Case {
    const char* what;
    double top;  // the patch's top, in digit heights under the digits' top
    std::int64_t value;
  };
  const Case cases[] = {
      {"sunk below the line", 0.3, 5948},
      {"from the line's top", 0.0, 0},
      {"from above the line's top", -0.3, 5948},
  };
  for (const auto& c : cases) {
    cv::Mat crop = gold_crop("5,948", 95);
    const std::vector<cv::Rect> inks = white_ink_boxes(crop);
    ASSERT_EQ(inks.size(), 5U) << "5, comma, 9, 4, 8";
    const cv::Rect five = inks[0];
    const cv::Rect comma = inks[1];
    const int top = five.y + static_cast<int>(c.top * five.height);
    cv::rectangle(crop, cv::Rect(comma.x, top, comma.width, comma.y + 1 - top),
                  cv::Scalar(170, 200, 230), cv::FILLED);  // pale peach: grey, not white
    ScriptedOcr ocr;
    for (int i = 0; i < 16; ++i) ocr.push("5948");
    EXPECT_EQ(read_checked_number(crop, ocr), c.value) << c.what;
  }
  // Ending far above the line's foot, or starting below its top, between two digits apart, it
  // is no digit either: a pale streak (held in the grey by a white speck of its own) or a pale
  // stripe of the ground seen through the blank, which the OCR reads as a 1.
  struct Streak {
    const char* what;
    double top;   // in digit heights under the digits' top
    double foot;  // likewise
  };
  for (const Streak& streak : {Streak{"a streak short of the line's foot", 0.0, 0.75},
                               Streak{"a stripe starting below the line's top", 0.15, 1.0}}) {
    cv::Mat crop = gold_crop("5 948", 95);
    const std::vector<cv::Rect> inks = white_ink_boxes(crop);
    ASSERT_EQ(inks.size(), 4U) << "5, 9, 4, 8";
    const cv::Rect five = inks[0];
    const int between = (five.x + five.width + inks[1].x) / 2;
    const int top = five.y + static_cast<int>(streak.top * five.height);
    const int foot = five.y + static_cast<int>(streak.foot * five.height);
    cv::rectangle(crop, cv::Rect(between - 1, top, 3, foot - top), cv::Scalar(170, 200, 230),
                  cv::FILLED);
    cv::rectangle(crop, cv::Rect(between - 1, top, 2, 2), cv::Scalar::all(255), cv::FILLED);
    ScriptedOcr ocr;
    for (int i = 0; i < 16; ++i) ocr.push("51948");
    EXPECT_EQ(read_checked_number(crop, ocr), 5948) << streak.what;
  }
}

// Where an OCR sees one more digit, a 1, right after the widest glyph of a page (as it would
// in two digits joined): nowhere, on every page, only on a page of that glyph alone, or only
// on pages of several glyphs.
enum class Extra1 { none, everywhere, alone, among_others };

// An OCR that reads on each page what the classifier names its glyphs, and the extra 1; blind,
// if so made, to a 1 on a page by itself.
class ClassifierOcr final : public OcrReader {
 public:
  explicit ClassifierOcr(Extra1 extra = Extra1::none, bool lone_ones_seen = true)
      : extra_(extra), lone_ones_seen_(lone_ones_seen) {}
  std::string digits(const cv::Mat& page) override {
    cv::Mat ink;
    cv::bitwise_not(page, ink);
    const std::vector<GlyphShape> glyphs = digit_glyphs(ink);
    if (!lone_ones_seen_ && glyphs.size() == 1 && classify_digit(glyphs[0]) == '1') return "";
    std::size_t widest = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      if (glyphs[i].box.width > glyphs[widest].box.width) widest = i;
    }
    std::string names;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      names += classify_digit(glyphs[i]);
      const bool seen = extra_ == Extra1::everywhere ||
                        (extra_ == Extra1::alone && glyphs.size() == 1) ||
                        (extra_ == Extra1::among_others && glyphs.size() > 1);
      if (seen && i == widest) names += '1';
    }
    return names;
  }
  std::string text(const cv::Mat& page) override { return digits(page); }
  std::vector<OcrWord> words(const cv::Mat&) override { return {}; }

 private:
  Extra1 extra_;
  bool lone_ones_seen_;
};

TEST(CheckedLootReading, OneDigitMoreThanTheGlyphsIsNoInventionWhereAGlyphMayBeTwo) {
  // "7711" in a condensed face whose 1 is a bare stroke: where the second 7 and the first 1
  // touch they are one shape, narrower than touching digits are cut at. An OCR's fourth digit
  // may be the 1 in it, and nothing tells which digit is extra; read alone the shape shows
  // whether it holds two digits, and its halves must be those two. Where the shape alone reads
  // as one digit though the crop and the row both count four, each half alone must read as its
  // digit.
  struct Case {
    const char* what;
    bool joined;
    Extra1 extra;
    std::int64_t value;
  };
  const Case cases[] = {
      {"every digit apart: the extra digit is invented", false, Extra1::everywhere, 7711},
      {"the 7 and a 1 joined, the OCR seeing four digits, the 7 in the shape alone and each "
       "half alone",
       true, Extra1::among_others, 7711},
      {"the 7 and a 1 joined, the OCR seeing both only in the shape alone", true, Extra1::alone, 0},
      // The crop, the row and the shape alone all hold four digits, and the shape's halves
      // are the 7 and the 1 that the shape alone reads as.
      {"the 7 and a 1 joined, the OCR seeing four digits on every page", true, Extra1::everywhere,
       7711},
  };
  const auto drawn = [](bool joined) {
    cv::Mat crop = gold_crop("77", 61);
    const cv::Rect ink = ink_of(crop);
    int x = ink.x + ink.width + (joined ? 3 : 5);
    for (int stroke = 0; stroke < 2; ++stroke) {
      const cv::Rect one(x, ink.y, 4, ink.height);
      if (stroke == 1 || !joined) {
        cv::rectangle(crop, one + cv::Size(6, 6) - cv::Point(3, 3), cv::Scalar(25, 20, 15),
                      cv::FILLED);
      }
      cv::rectangle(crop, one, cv::Scalar::all(255), cv::FILLED);
      x += one.width + 6;
    }
    if (joined) {
      // The 7's bar runs on into the 1.
      cv::rectangle(crop, cv::Rect(ink.x + ink.width - 2, ink.y, 6, 3), cv::Scalar::all(255),
                    cv::FILLED);
    }
    return crop;
  };
  for (const auto& c : cases) {
    const cv::Mat crop = drawn(c.joined);
    const auto glyphs = digit_glyphs(figure_mask(crop, LOOT_MIN_HEIGHT_SHARE));
    std::string widths;
    for (const auto& glyph : glyphs) widths += std::to_string(glyph.box.width) + " ";
    ASSERT_EQ(glyphs.size(), c.joined ? 3U : 4U) << c.what << ": " << widths;
    ASSERT_EQ(wide_enough_for_two(glyphs), c.joined) << c.what << ": " << widths;
    ClassifierOcr ocr(c.extra);
    EXPECT_EQ(read_checked_number(crop, ocr), c.value) << c.what;
  }
  // The crop's own reading misses the digit more that the row of glyphs alone sees: the shape
  // is still cut into its halves, and alone it must read as those two. Where only the crop
  // sees the two digits, the very ones the classifier names the halves, each half alone must
  // read as its own.
  struct Scripted {
    const char* what;
    std::vector<std::string> answers;  // the crop's, the row's, then the shape alone's
    std::int64_t value;
  };
  for (const Scripted& c :
       {Scripted{"the shape alone reads as its halves", {"771", "7711", "71"}, 7711},
        Scripted{"the shape alone reads as one digit", {"771", "7711", "7", "7"}, 0},
        Scripted{"the crop reads the halves' digits there, the row and the shape alone one",
                 {"7711", "771", "7", "7"},
                 0},
        Scripted{"the crop reads the halves' digits there, the row and the shape alone one, "
                 "the halves alone read as theirs",
                 {"7711", "771", "7", "7", "7", "1"},
                 7711},
        Scripted{"the crop reads the halves' digits there, the row and the shape alone one, "
                 "a half alone read as another digit",
                 {"7711", "771", "7", "7", "7", "4", "4"},
                 0},
        Scripted{"four digits in the crop and the row, the halves alone read as theirs",
                 {"7711", "7711", "7", "7", "7", "1"},
                 7711},
        Scripted{"four digits in the crop and the row, a half alone read as another digit",
                 {"7711", "7711", "7", "7", "7", "4", "4"},
                 0}}) {
    ScriptedOcr ocr;
    for (const auto& answer : c.answers) ocr.push(answer);
    EXPECT_EQ(read_checked_number(drawn(true), ocr), c.value) << c.what;
  }
}

TEST(CheckedLootReading, AOneJoinedToADigitStandsOnlyWhereAReadingSawItAndItsHalvesBearItOut) {
  // A bare 1 drawn against the last 6 of "406" makes one shape, a digit and a stroke wide; cut
  // in two, its halves are the 6 and the 1 to the classifier and alone. Where every reading
  // takes it for the 6 alone, the figure is unread: a 9's halves can read as a 1 and a 9 too.
  // Where the figure's readings see the 1 after it, the two digits stand if each half alone
  // reads as its own; an OCR that sees no 1 alone leaves the figure unread, never 406. Drawn a
  // little apart, the 1 is a glyph of its own and the figure reads.
  struct Case {
    const char* what;
    bool joined;
    Extra1 extra;
    bool lone_ones_seen;
    std::int64_t value;
  };
  for (const auto& [what, joined, extra, lone_ones_seen, value] :
       {Case{"apart", false, Extra1::none, true, 4061},
        Case{"apart, no 1 seen alone", false, Extra1::none, false, 4061},
        Case{"joined, no reading seeing the 1", true, Extra1::none, true, 0},
        Case{"joined, the figure's readings seeing the 1", true, Extra1::among_others, true, 4061},
        Case{"joined, the figure's readings seeing the 1, no 1 seen alone", true,
             Extra1::among_others, false, 0}}) {
    cv::Mat crop = gold_crop("406", 63);
    std::vector<cv::Rect> inks = white_ink_boxes(crop);
    const int tallest =
        std::max_element(inks.begin(), inks.end(), [](const auto& a, const auto& b) {
          return a.height < b.height;
        })->height;
    std::erase_if(inks, [&](const cv::Rect& ink) { return ink.height < tallest * 4 / 5; });
    ASSERT_EQ(inks.size(), 3U) << "4, 0, 6";
    const cv::Rect six = inks.back();
    const cv::Rect one(six.x + six.width + (joined ? 1 : 5), six.y, 4, six.height);
    cv::rectangle(crop, one + cv::Size(6, 6) - cv::Point(3, 3), cv::Scalar(25, 20, 15), cv::FILLED);
    cv::rectangle(crop, one, cv::Scalar::all(255), cv::FILLED);
    if (joined) {
      cv::rectangle(crop, cv::Rect(one.x - 3, six.y + six.height / 2, 4, 4), cv::Scalar::all(255),
                    cv::FILLED);
    }
    const auto glyphs = digit_glyphs(figure_mask(crop, LOOT_MIN_HEIGHT_SHARE));
    ASSERT_EQ(glyphs.size(), joined ? 3U : 4U) << what;
    ClassifierOcr ocr(extra, lone_ones_seen);
    EXPECT_EQ(read_checked_number(crop, ocr), value) << what;
  }
}

TEST(CheckedLootReading, AFigureEndedAtAGapBeforeAGroupOfDigitsIsLeftUnread) {
  // A face so wide that its separator leaves a gap the figure is taken to end at: the digits
  // after it are the figure's own, which the crop's reading sees. One shape there is something of
  // the ground.
  struct Case {
    std::string drawn;
    std::int64_t value;
  };
  const Case cases[] = {{"38        511", 0}, {"38        5", 38}, {"38", 38}};
  for (const auto& c : cases) {
    const cv::Mat crop = gold_crop(c.drawn, 64);
    const auto digits = static_cast<std::size_t>(std::count_if(
        c.drawn.begin(), c.drawn.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
    ASSERT_EQ(digit_glyphs(figure_mask(crop, LOOT_MIN_HEIGHT_SHARE)).size(), digits) << c.drawn;
    ClassifierOcr ocr;
    EXPECT_EQ(read_checked_number(crop, ocr), c.value) << c.drawn;
  }
}

TEST(CheckedLootReading, WhereTheWhiteMaskCutsAGlyphTheGreyIsReadAloneOrMustAgree) {
  // An 8 with a vertical stroke down its middle turned grey: the white mask holds two glyphs
  // where the grey has the whole 8. Two narrow halves close together are a digit that the white
  // broke: the grey alone is read. Farther apart they may be two digits the grey joined: each
  // mask read alone gives a value, they differ, and neither stands.
  // With its left part grey the white keeps the rest, read as a 3, and the grey has the 8:
  // neither mask stands over the other, so the two values must agree.
  struct Case {
    const char* what;
    int stroke;  // the grey stroke's width in pixels, 0 for none
    std::int64_t value;
    bool left_part = false;  // the stroke covers the 8's left part from its edge
  };
  const Case cases[] = {
      {"the 8 whole in both masks", 0, 48},
      {"the 8 in two halves in the white mask", 1, 48},
      {"two parts far apart in the white mask", 4, 0},
      {"the 8's left part grey", 0, 0, true},
  };
  for (const auto& c : cases) {
    cv::Mat crop = gold_crop("48", 62);
    const std::vector<cv::Rect> inks = white_ink_boxes(crop);
    ASSERT_EQ(inks.size(), 2U) << "4 and 8";
    const cv::Rect eight = inks[1];
    const cv::Scalar pale_peach(170, 200, 230);  // grey, not white
    if (c.stroke > 0) {
      cv::rectangle(
          crop, cv::Rect(eight.x + (eight.width - c.stroke) / 2, eight.y, c.stroke, eight.height),
          pale_peach, cv::FILLED);
    }
    if (c.left_part) {
      cv::Mat left = crop(cv::Rect(eight.x, eight.y, eight.width * 2 / 5, eight.height));
      cv::Mat white;
      cv::inRange(left, cv::Scalar::all(200), cv::Scalar::all(255), white);
      left.setTo(pale_peach, white);
    }
    ClassifierOcr ocr;
    EXPECT_EQ(read_checked_number(crop, ocr), c.value) << c.what;
  }
}

TEST(CheckedLootReading, PaleGroundAroundAFigureInTheGreyMaskCutsNoGlyph) {
  // A preview of the bench's corpus: "32" in Tinos Bold at 1280x720 on a pale patch of ground
  // that the grey mask joins to both digits in one shape, from the box's top to its bottom.
  // Far taller than the digits in it, that shape is no digit that the white mask broke.
  const testing::LootPreview preview = testing::loot_preview(3372);
  ASSERT_EQ(preview.elixir_text, "32");
  TesseractOcr ocr;
  EXPECT_EQ(read_loot_value(preview.frame, default_loot_regions().at("elixir"), ocr), 32);
}

TEST(CheckedLootReading, LootValuesComeFromTheCheckedReading) {
  ScriptedOcr ocr;
  ocr.push("99685");  // the 5 of 53,685 read as 9 and the 3 as 9: two glyphs in doubt
  ocr.push("53685");
  const cv::Mat crop = gold_crop("53,685", 90);
  cv::Mat frame = testing::textured_ground({1600, 900}, 90, 0);
  crop.copyTo(frame(ratio_rect(default_loot_regions().at("gold"), frame.size())));
  EXPECT_EQ(read_loot_value(frame, default_loot_regions().at("gold"), ocr), 53685);
  EXPECT_EQ(ocr.calls(), 2U);
}

}  // namespace
}  // namespace ravelin
