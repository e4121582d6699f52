// The wall upgrade's readers: price colours and windows, the capacity warning, the text row.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/wall_price.h"
#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "tests/runloop/engine_fixture.h"

namespace ravelin::testing {
namespace {

struct PixelCase {
  int b, g, r;
  bool white;
  bool orange;
};

// White needs 250 or more in each channel. Orange needs blue up to 170, green up to 180, red from
// 230 and red at least 60 above blue. Each limit is tried on both sides: {171, 180, 240} has a gap
// of 69 and still fails on blue alone. Pure red {0, 0, 230} counts as orange too.
TEST(PriceColours, BoundariesOfWhiteAndOrange) {
  const std::vector<PixelCase> cases{
      {250, 250, 250, true, false},
      {249, 250, 250, false, false},
      {250, 249, 250, false, false},
      {250, 250, 249, false, false},
      {170, 180, 230, false, true},
      {171, 180, 240, false, false},
      {170, 181, 240, false, false},
      {170, 180, 229, false, false},
      {0, 0, 230, false, true},
      // R - B must reach 60.
      {170, 100, 230, false, true},
      {171, 100, 230, false, false},
      {180, 100, 239, false, false},
      {255, 255, 255, true, false},
  };
  for (const PixelCase& c : cases) {
    EXPECT_EQ(is_price_white(c.b, c.g, c.r), c.white) << c.b << "," << c.g << "," << c.r;
    EXPECT_EQ(is_price_orange(c.b, c.g, c.r), c.orange) << c.b << "," << c.g << "," << c.r;
  }
}

// A dark frame whose price window above (200, 200) holds `white` white and `orange` orange
// pixels, laid out row by row from its top left corner.
cv::Mat frame_with(int white, int orange, cv::Size size = {400, 300}) {
  // The grey background is neither white nor orange, so only the painted pixels count.
  cv::Mat frame(size, CV_8UC3, cv::Scalar(30, 30, 30));
  const cv::Rect window(200 - 61, 200 - 66, 118, 29);
  int n = 0;
  for (int i = 0; i < white + orange; ++i, ++n) {
    // Fills 118 pixels per row: pixel 40 lands in row 0, column 40, and pixel 118 starts row 1.
    // The two counts together may not exceed the window's 118 x 29 = 3422 pixels, or the painting
    // runs out below it.
    const cv::Point p(window.x + n % window.width, window.y + n / window.width);
    frame.at<cv::Vec3b>(p) = i < white ? cv::Vec3b(255, 255, 255) : cv::Vec3b(40, 140, 255);
  }
  return frame;
}

struct CountCase {
  int white;
  int orange;
  bool affordable;
};

// Only the comparison decides, with no minimum amount: one white pixel against no orange is
// affordable, while an empty window is not.
TEST(PriceReadingTest, MoreWhiteThanOrangeIsAffordableATieIsNot) {
  for (const CountCase& c : std::vector<CountCase>{
           {40, 39, true}, {40, 40, false}, {0, 0, false}, {1, 0, true}, {0, 1, false}}) {
    const PriceReading reading = read_price(frame_with(c.white, c.orange), {200, 200});
    EXPECT_EQ(reading.affordable, c.affordable) << c.white << " white, " << c.orange << " orange";
    // Ratios are shares of the whole window of 3422 pixels, not of the coloured pixels: 40 white
    // give about 0.0117.
    EXPECT_DOUBLE_EQ(reading.white_ratio, c.white / 3422.0);
    EXPECT_DOUBLE_EQ(reading.orange_ratio, c.orange / 3422.0);
  }
}

TEST(PriceReadingTest, WindowIsCutAtTheFrameEdges) {
  const cv::Size frame{1600, 900};
  // The window starts 61 left of and 66 above the point: 500 - 61 = 439 and 700 - 66 = 634.
  EXPECT_EQ(price_window(frame, {500, 700}), cv::Rect(439, 634, 118, 29));
  // The gold price point lies 162 px right of the add button: an add button 219 px or more
  // from the right edge keeps its window whole, one 101 px or less puts it wholly outside.
  auto gold_window = [&](int add_x) { return price_window(frame, {add_x + 162, 700}); };
  // The add button at 1381 puts the gold point at 1543 and the window at 1482 to 1600, which just
  // fits. One pixel further right loses a column; at 1498 only column 1599 is left, and at 1499
  // the window starts at 1600, outside the frame.
  EXPECT_EQ(gold_window(1600 - 219).width, 118);
  EXPECT_EQ(gold_window(1600 - 218).width, 117);
  EXPECT_EQ(gold_window(1600 - 102).width, 1);
  EXPECT_TRUE(gold_window(1600 - 101).empty());
  // Cut at the left and the top: x runs from -31 to 87 and y from -26 to 3, so 87 columns and 3
  // rows are left.
  EXPECT_EQ(price_window(frame, {30, 40}), cv::Rect(0, 0, 87, 3));
  // Here y would run from -29 to 0, so no row is left.
  EXPECT_TRUE(price_window(frame, {300, 37}).empty());
}

TEST(PriceReadingTest, APartWindowCountsOnlyWhatIsInside) {
  cv::Mat frame(300, 400, CV_8UC3, cv::Scalar(255, 255, 255));
  // 400 - 380 + 61 = 81 columns of 29 rows inside, all white.
  const PriceReading reading = read_price(frame, {380, 200});
  EXPECT_TRUE(reading.affordable);
  // The divisor is the part inside, 81 x 29 = 2349 pixels. Dividing by the full 3422 would give
  // about 0.69.
  EXPECT_DOUBLE_EQ(reading.white_ratio, 1.0);
}

class DebugImageTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // Declared after `folder` because members are initialised in order of declaration and this one
  // needs the folder's path.
  std::filesystem::path path = folder.path() / "_wall_price_debug.png";
};

// The first call writes an all-white window, the second an all-orange one. The last pixel, row 28
// and column 117, being orange shows that the second image replaced the first over its full size;
// PNG is lossless, so the colour can be compared exactly.
TEST_F(DebugImageTest, WritesTheWindowReplacingAnEarlierImage) {
  read_price(frame_with(3422, 0), {200, 200}, path);
  read_price(frame_with(0, 3422), {200, 200}, path);
  const cv::Mat image = cv::imread(path.string(), cv::IMREAD_COLOR);
  ASSERT_EQ(image.size(), cv::Size(118, 29));
  EXPECT_EQ(image.at<cv::Vec3b>(28, 117), cv::Vec3b(40, 140, 255));
}

TEST_F(DebugImageTest, AWindowWhollyOutsideReadsZeroAndWritesNothing) {
  // 461 - 61 = 400 is the width of the frame, so the window starts just past its right edge. The
  // ratios must come out as 0 here and not as a division by an empty area.
  const PriceReading reading = read_price(frame_with(10, 0), {461, 200}, path);
  EXPECT_FALSE(reading.affordable);
  EXPECT_EQ(reading.white_ratio, 0);
  EXPECT_EQ(reading.orange_ratio, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The debug image is a side product: when its folder does not exist, the price must still be read
// and no folder or file may appear.
TEST_F(DebugImageTest, AnUnwritablePathIsIgnored) {
  const std::filesystem::path nowhere = folder.path() / "missing" / "x.png";
  const PriceReading reading = read_price(frame_with(5, 0), {200, 200}, nowhere);
  EXPECT_TRUE(reading.affordable);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// --- capacity warning and text row, through the engine ---------------------------------------

class ScriptedText final : public OcrReader {
 public:
  std::string digits(const cv::Mat&) override { return {}; }
  std::string text(const cv::Mat& image) override {
    ++text_reads;
    // Cloned because a plain Mat copy shares its pixels with the caller's image, which may change
    // or be reused after the call.
    last_text_image = image.clone();
    return text_answer;
  }
  std::vector<OcrWord> words(const cv::Mat&) override {
    // Recorded before the failure below is thrown, so the figure is there for a failing
    // recognition as well.
    search_bytes_at_words = shared_template_searcher().stats().bytes_held;
    if (words_fail) throw OcrError("no language data");
    return word_answer;
  }
  std::string text_answer;
  std::vector<OcrWord> word_answer;
  bool words_fail = false;
  std::size_t search_bytes_at_words = 0;
  int text_reads = 0;
  cv::Mat last_text_image;
};

// Builds a second engine on the fixture's clock, random source and device, with ScriptedText as
// its OCR. Tests set the scripted answers through `ocr`, call the reader methods directly on
// `reader` with frames of their own, and then look at what the OCR was given.
class ReaderTest : public EngineTest {
 protected:
  void SetUp() override {
    make_engine();
    // Same engine, OCR swapped through a second engine built on the scripted reader.
    EngineDeps deps;
    deps.clock = clock;
    deps.random = random;
    deps.program_folder = program.path();
    deps.ocr = ocr;
    // An emulator that is reported as running, with a start that does nothing, keeps the test from
    // launching a real one.
    deps.emulator.is_running = [] { return true; };
    deps.emulator.start = [] {};
    EngineSettings settings;
    settings.selected_troops = std::vector<std::string>{};
    settings.selected_heroes = std::vector<std::string>{};
    settings.selected_spells = std::vector<std::string>{};
    reader = std::make_unique<RavelinAdb>(
        settings, [](std::string_view) {},
        std::make_unique<AdbBridge>(std::make_unique<FakeAdbClient>(device), WALL_SERIAL,
                                    BridgeDeps{clock, std::make_shared<CentredTaps>()}),
        deps);
  }
  // A 1600x900 frame with `red` red pixels inside the warning band (from (200, 300) on).
  static cv::Mat band_frame(int red) {
    cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar(40, 40, 40));
    // Laid out 1000 per row from (200, 300), so 200 pixels fill x 200 to 399 of one row. The grey
    // around them has no saturation and so never counts as red.
    for (int i = 0; i < red; ++i) frame.at<cv::Vec3b>(300 + i / 1000, 200 + i % 1000) = {0, 0, 230};
    return frame;
  }
  // Created with the fixture object, so it exists before SetUp hands it to the engine. Both then
  // share the one reader, and answers set later in a test still reach the engine.
  std::shared_ptr<ScriptedText> ocr = std::make_shared<ScriptedText>();
  std::unique_ptr<RavelinAdb> reader;
};

// The pixel count is a gate before the slower text recognition: 199 red pixels return false
// without any read, though the scripted text would confirm a warning, and 200 lead to exactly one
// read.
TEST_F(ReaderTest, CapacityWarningNeedsTwoHundredRedPixelsBeforeReading) {
  ocr->text_answer = "kapasiteni aşıyor";
  EXPECT_FALSE(reader->_wall_capacity_warning(band_frame(199)));
  EXPECT_EQ(ocr->text_reads, 0);
  EXPECT_TRUE(reader->_wall_capacity_warning(band_frame(200)));
  EXPECT_EQ(ocr->text_reads, 1);
  // Inverted mask with a white border of 15 on each side of the band (1360 x 243).
  EXPECT_EQ(ocr->last_text_image.size(), cv::Size(1360 + 30, 243 + 30));
  // Maps frame pixel (200, 300) into the mask: the band starts at (160, 252) and the border adds
  // 15, giving column 55 and row 63. Red turns black there, while the corner belongs to the white
  // border.
  EXPECT_EQ(ocr->last_text_image.at<unsigned char>(15 + 300 - 252, 15 + 200 - 160), 0);
  EXPECT_EQ(ocr->last_text_image.at<unsigned char>(0, 0), 255);
}

// General upper-casing turns both "i" and "ı" into "I", so "kapasite" and "kapasıte" both become
// KAPASITE. Turkish rules would turn "i" into "İ" and miss the first. Either the capacity word or
// "ASIYOR" alone is enough.
TEST_F(ReaderTest, CapacityWarningTextsUpperCasedWithoutTheTurkishRules) {
  struct TextCase {
    const char* text;
    bool warning;
  };
  for (const TextCase& c : std::vector<TextCase>{{"kapasiteni aşıyor", true},
                                                 {"ASIYOR", true},
                                                 {"Kapasite", true},
                                                 {"kapasıte", true},
                                                 {"Tamam", false},
                                                 {"", false}}) {
    ocr->text_answer = c.text;
    // 500 red pixels are well past the gate of 200, so the text alone decides each case.
    EXPECT_EQ(reader->_wall_capacity_warning(band_frame(500)), c.warning) << c.text;
  }
}

TEST_F(ReaderTest, RedOutsideTheBandOrOutsideTheHueBandsIsNotCounted) {
  cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar(40, 40, 40));
  // Ends at x 149 and y 239, while the band starts at (160, 252). Its 36000 red pixels would pass
  // the gate if the whole frame were counted.
  cv::rectangle(frame, cv::Rect(0, 0, 150, 240), cv::Scalar(0, 0, 230), cv::FILLED);
  // Saturation below 100: a pale red.
  cv::rectangle(frame, cv::Rect(300, 300, 100, 100), cv::Scalar(160, 160, 230), cv::FILLED);
  // A text that would confirm the warning, so a false result can only come from the colour count.
  // The pale patch has 10000 pixels inside the band, but its saturation is only about 78: (230 -
  // 160) / 230 x 255.
  ocr->text_answer = "KAPASITE";
  EXPECT_FALSE(reader->_wall_capacity_warning(frame));
  EXPECT_EQ(ocr->text_reads, 0);
}

// Matching ignores case and accepts the keyword inside a longer word. The exact "Duvar" further
// down loses because the first match in reading order is taken.
TEST_F(ReaderTest, TextRowIsTheCentreOfTheFirstWordContainingTheKeyword) {
  ocr->word_answer = {{"Kışla", 10, 10, 50, 20, 90},
                      {"  DUVARLAR: ", 101, 200, 51, 31, 90},
                      {"Duvar", 500, 500, 40, 20, 90}};
  const auto row = reader->_find_text_row(cv::Mat(900, 1600, CV_8UC3), "Duvar");
  ASSERT_TRUE(row.has_value());
  // Halves are rounded down: 101 + 51 / 2 = 126 and 200 + 31 / 2 = 215.
  EXPECT_EQ(*row, cv::Point(126, 215));
}

// "Duva" is only a part of the keyword, and a word must contain the whole of it. An OcrError ends
// as an empty result too, so a caller cannot tell a failed recognition from a missing row.
TEST_F(ReaderTest, TextRowNoneWhenNothingMatchesOrTheRecognitionFails) {
  ocr->word_answer = {{"Duva", 10, 10, 50, 20, 90}, {"Kule", 10, 40, 50, 20, 90}};
  EXPECT_FALSE(reader->_find_text_row(cv::Mat(900, 1600, CV_8UC3), "Duvar").has_value());
  ocr->words_fail = true;
  EXPECT_FALSE(reader->_find_text_row(cv::Mat(900, 1600, CV_8UC3), "Duvar").has_value());
}

// The whole screen's words take tens of megabytes for a moment: the spectra that searches keep
// are let go first, so that the two never stand at once.
TEST_F(ReaderTest, TextRowReadsTheWordsWithNoSearchSpectraKept) {
  const cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar(30, 60, 90));
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "recognition fails" : "recognition reads");
    ocr->words_fail = fails;
    // Run only for the spectra it leaves in the shared searcher; whether the button is found does
    // not matter. It is repeated in each round because the round before let them go.
    reader->find_button(frame, "saldir_ana", 0.99);
    ASSERT_GT(shared_template_searcher().stats().bytes_held, 0U) << "no spectra kept to let go";
    // A value other than 0, so that the 0 expected below must have been recorded by words() in
    // this round and cannot be left over from the one before.
    ocr->search_bytes_at_words = 1;
    reader->_find_text_row(frame, "Duvar");
    EXPECT_EQ(ocr->search_bytes_at_words, 0U);
  }
}

}  // namespace
}  // namespace ravelin::testing
