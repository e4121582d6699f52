/*
 * Exercises template search, template lookup by name, screenshots and taps on an engine that runs
 * on the fake device. Generated pictures are written into the temporary program folder and pasted
 * at a known corner of a frame, so the expected centre can be worked out by hand. The engine is
 * built before a test writes its templates, so lookup has to go to the disk at search time. Taps
 * and pauses go through the scripted chance and virtual clock, which keep a record that the tests
 * read back.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/text.h"
#include "tests/bot_engine/engine_fixture.h"
#include "tests/support/template_files.h"

namespace ravelin {
namespace {

using testing::AdbOp;
using testing::EngineTest;
using testing::pattern;
using testing::touch;
using testing::write_template;
using Names = std::vector<std::string>;

class Matching : public EngineTest {
 protected:
  // The engine gets the same program path through its deps, so a file written through `folders`
  // lands where the engine looks.
  Matching() : engine(make_engine(quiet_settings())), folders(program.path()) {}

  // A frame with `templ` pasted with its top-left corner at `at`.
  static cv::Mat frame_with(const cv::Mat& templ, cv::Point at) {
    // Seed 100 is used for no template here, so the background does not hold the wanted picture by
    // itself. The sub-matrix shares the frame's pixels, which is how the copy ends up in `frame`;
    // the pasted rectangle has to fit inside it.
    cv::Mat frame = pattern({1600, 900}, 100);
    templ.copyTo(frame(cv::Rect(at, templ.size())));
    return frame;
  }

  std::unique_ptr<RavelinAdb> engine;
  TemplateFolders folders;
};

// The centre is the corner plus half the size, halves rounded down: 100 + 41/2 = 120 and 50 + 30/2
// = 65. The picture lies only in the troops folder, and finding it there logs no missing template.
TEST_F(Matching, FindsTheCentreOfTheBestMatch) {
  const cv::Mat card = pattern({41, 30}, 1);
  write_template(folders.TROOPS_DIR, "okcu", card);
  EXPECT_EQ(engine->find_button(frame_with(card, {100, 50}), "okcu"), cv::Point(120, 65));
  EXPECT_EQ(logged(), Names{});
}

TEST_F(Matching, AScoreEqualToTheThresholdIsFound) {
  cv::Mat button = pattern({60, 40}, 2);
  write_template(folders.IMAGES_DIR, "saldir_ana", button);
  // A slightly changed copy, so the best score is some value below 1.
  cv::Mat shown = button.clone();
  cv::GaussianBlur(shown, shown, {3, 3}, 0);
  const cv::Mat frame = frame_with(shown, {700, 400});
  // The same locating function gives the exact score to use as the threshold.
  const double score = locate_template(frame, button).score;
  ASSERT_LT(score, 0.99);
  EXPECT_EQ(engine->find_button(frame, "saldir_ana", score), cv::Point(730, 420));
  // `nextafter` gives the smallest double above the score, so the comparison is "at least",
  // without any tolerance.
  EXPECT_EQ(engine->find_button(frame, "saldir_ana", std::nextafter(score, 2.0)), std::nullopt);
}

// The template exists and can be read, so a poor score ends in a quiet "not found", unlike a
// missing file.
TEST_F(Matching, BelowTheDefaultThresholdIsNotFound) {
  write_template(folders.IMAGES_DIR, "ileri", pattern({50, 50}, 3));
  EXPECT_EQ(engine->find_button(pattern({1600, 900}, 4), "ileri"), std::nullopt);
  EXPECT_EQ(logged(), Names{});
}

// One line per search, with no memory of having warned before. The line names the top folder even
// though the unit folders are searched too.
TEST_F(Matching, AMissingTemplateLogsTheTopFoldersPathAtEverySearch) {
  const cv::Mat frame = pattern({1600, 900}, 5);
  EXPECT_EQ(engine->find_button(frame, "eve_don"), std::nullopt);
  EXPECT_EQ(engine->find_button(frame, "eve_don"), std::nullopt);
  const std::string line =
      "⚠️ Şablon eksik: " + path_to_utf8(folders.IMAGES_DIR) + "/eve_don.png";
  EXPECT_EQ(logged(), (Names{line, line}));
}

// The file exists, so it does not count as missing; a picture that cannot be decoded gives no
// match and no log line.
TEST_F(Matching, AnUnreadableTemplateIsSilentlyNotFound) {
  touch(folders.IMAGES_DIR / "tamam.png", "garbage");
  EXPECT_EQ(engine->find_button(pattern({1600, 900}, 6), "tamam"), std::nullopt);
  EXPECT_EQ(logged(), Names{});
}

// One side is enough: the template is 200 wide against 150, while its height of 100 would fit. The
// error reaches the caller instead of becoming "not found".
TEST_F(Matching, ATemplateLargerThanTheFrameIsPassedOn) {
  write_template(folders.IMAGES_DIR, "dev", pattern({200, 100}, 7));
  EXPECT_ANY_THROW((void)engine->find_button(pattern({150, 150}, 8), "dev"));
}

// A name stands for one file only. With the card on screen the search still fails, because the top
// folder's picture is the one compared and the troops folder is not tried afterwards.
TEST_F(Matching, TheTopFolderHidesAUnitCardOfTheSameName) {
  const cv::Mat button = pattern({40, 40}, 9);
  const cv::Mat card = pattern({40, 40}, 10);
  write_template(folders.IMAGES_DIR, "okcu", button);
  write_template(folders.TROOPS_DIR, "okcu", card);
  EXPECT_EQ(engine->find_button(frame_with(card, {10, 10}), "okcu"), std::nullopt);
  EXPECT_EQ(engine->find_button(frame_with(button, {10, 10}), "okcu"), cv::Point(30, 30));
}

// Both looks have the same name and size, so only the file's content tells them apart; a picture
// kept from the first search would fail the second.
TEST_F(Matching, AReplacedTemplateTakesEffectAtTheNextSearch) {
  const cv::Mat old_look = pattern({40, 40}, 11);
  const cv::Mat new_look = pattern({40, 40}, 12);
  const cv::Mat frame = frame_with(new_look, {300, 300});
  write_template(folders.IMAGES_DIR, "tamam", old_look);
  EXPECT_EQ(engine->find_button(frame, "tamam"), std::nullopt);
  write_template(folders.IMAGES_DIR, "tamam", new_look);
  EXPECT_EQ(engine->find_button(frame, "tamam"), cv::Point(320, 320));
}

// Spells come before heroes in the search order, and a name that no folder has gives no path.
TEST_F(Matching, TemplatePathNamesTheFirstFolderThatHasIt) {
  touch(folders.HEROES_DIR / "ofke.png");
  touch(folders.SPELLS_DIR / "ofke.png");
  EXPECT_EQ(engine->_template_path("ofke"), template_candidate(folders.SPELLS_DIR, "ofke"));
  EXPECT_EQ(engine->_template_path("yok"), std::nullopt);
}

TEST_F(Matching, TakeScreenshotGivesTheDevicesFrameInBgr) {
  // Three different channel values make a missing or wrong swap visible: 200, 100, 50 in RGB has
  // to come back as 50, 100, 200.
  cv::Mat rgb(900, 1600, CV_8UC3, cv::Scalar(200, 100, 50));
  device->set_frame(testing::SERIAL, rgb);
  const cv::Mat frame = engine->take_screenshot();
  ASSERT_EQ(frame.type(), CV_8UC3);
  EXPECT_EQ(frame.at<cv::Vec3b>(10, 10), cv::Vec3b(50, 100, 200));
}

TEST_F(Matching, ClickTapsThenPausesAtItsPace) {
  // No jitter: the scripted random answers 0 for both axes.
  for (int i = 0; i < 4; ++i) random->push_int(0);
  // One pause per click, in order: 0.15 for the normal click and 0.03 for the fast one, each
  // within the range checked below.
  random->push_real(0.15);
  random->push_real(0.03);
  engine->click(400, 300);
  engine->click(10, 20, true);

  const auto taps = device->calls_of(AdbOp::tap);
  ASSERT_EQ(taps.size(), 2U);
  EXPECT_EQ(cv::Point(taps[0].x, taps[0].y), cv::Point(400, 300));
  EXPECT_EQ(cv::Point(taps[1].x, taps[1].y), cv::Point(10, 20));
  // Exactly two real draws, so a successful tap takes none of its own. The third argument of
  // `click` moves the range from 0.1–0.2 to 0.025–0.04.
  const auto draws = random->real_calls();
  ASSERT_EQ(draws.size(), 2U);
  EXPECT_DOUBLE_EQ(draws[0].lo, 0.1);
  EXPECT_DOUBLE_EQ(draws[0].hi, 0.2);
  EXPECT_DOUBLE_EQ(draws[1].lo, 0.025);
  EXPECT_DOUBLE_EQ(draws[1].hi, 0.04);
  EXPECT_EQ(clock->sleeps(), (std::vector<double>{0.15, 0.03}));
}

TEST_F(Matching, ATapThatKeepsFailingIsPassedOnWithoutThePause) {
  device->fail_always(AdbOp::tap);
  EXPECT_ANY_THROW(engine->click(1, 2));
  // Other real draws may happen while the tap is failing; only one starting at 0.1, the normal
  // click's pause, is refused.
  for (const auto& draw : random->real_calls()) EXPECT_NE(draw.lo, 0.1);
}

}  // namespace
}  // namespace ravelin
