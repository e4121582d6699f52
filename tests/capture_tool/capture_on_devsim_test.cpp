// The program against ravelin-devsim through a real adb server, from an empty program folder:
// the home screen's attack button cut as a user would (the rectangle where devsim's own
// exported template sits), then found by the check; drop points recorded for the engine.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/template_catalogue.h"
#include "capture_tool/crop_check.h"
#include "gui_adb/settings/drop_points.h"
#include "tests/headless/game_on_devsim.h"
#include "tests/support/capture_tool_run.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace ravelin::capture {
namespace {

using namespace std::chrono_literals;
using ravelin::testing::GameOnDevsim;
using ravelin::testing::ProcessResult;
using ravelin::testing::TempFolder;

// Gives each test its own devsim game and a program folder that holds nothing but a config file.
// The game's exported templates go to a separate folder, so the tool cannot find them by accident.
class CaptureOnDevsimTest : public ::testing::Test {
 protected:
  // The game's export path is taken from `folder_`, which therefore has to be constructed before
  // `game_`.
  CaptureOnDevsimTest() : game_(RAVELIN_DEVSIM_PATH, 4.0, folder_.path() / "exported") {
    std::filesystem::create_directories(program());
    // The serial in the config ties the tool to this test's device.
    std::ofstream(program() / "config_adb.json")
        << nlohmann::json{{"serial", game_.devsim().serial()}}.dump();
  }

  std::filesystem::path program() const { return folder_.path() / "program"; }

  // Runs the real program as a child process, always with this test's program folder and adb
  // server.
  ProcessResult tool(std::vector<std::string> args) {
    return ravelin::testing::run_capture_tool(RAVELIN_CAPTURE_TOOL_PATH, std::move(args), program(),
                                              game_.server_address());
  }

  // The device's screen once it shows `templ` (the game takes a moment to reach home).
  cv::Mat screen_showing(const cv::Mat& templ) {
    const std::filesystem::path shot = folder_.path() / "shot.png";
    // A deadline rather than a number of tries, because a single shot can take any length of time.
    // A failed shot, an unreadable picture or a low score just leads to another try.
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline) {
      const ProcessResult result = tool({"shot", shot.string()});
      if (result.exit_code == 0) {
        cv::Mat frame = read_template(shot);
        if (!frame.empty() && locate_template(frame, templ).score >= 0.99) return frame;
      }
      std::this_thread::sleep_for(300ms);  // polling a real device, not one of our waits
    }
    // An empty picture means that time ran out; the caller has to check for it.
    return {};
  }

  // Keep this order: members are constructed from top to bottom and destroyed in reverse, so the
  // folder exists before the game starts and is removed after the game has gone.
  TempFolder folder_;
  GameOnDevsim game_;
};

TEST_F(CaptureOnDevsimTest, ATemplateCutFromTheLiveScreenIsFoundThereAndNowhereElse) {
  const cv::Mat reference =
      read_template(folder_.path() / "exported" / "images_adb" / "saldir_ana.png");
  ASSERT_FALSE(reference.empty());
  const cv::Mat frame = screen_showing(reference);
  ASSERT_FALSE(frame.empty()) << "devsim never showed the home screen";
  const cv::Point at = locate_template(frame, reference).centre;
  // Undoes the centre calculation. The match gives the top-left corner plus integer halves, so
  // subtracting the same halves returns the exact corner, for odd sizes too.
  const cv::Rect rect(at.x - reference.cols / 2, at.y - reference.rows / 2, reference.cols,
                      reference.rows);

  const ProcessResult cut =
      tool({"template", "saldir_ana", "--rect", std::to_string(rect.x), std::to_string(rect.y),
            std::to_string(rect.width), std::to_string(rect.height)});
  ASSERT_EQ(cut.exit_code, 0) << cut.out << cut.err;
  // The printed score is for the crop at its own place; the next line makes sure that no warning
  // came with it.
  EXPECT_NE(cut.out.find("kendi yerinde skor 1.000"), std::string::npos) << cut.out;
  EXPECT_EQ(cut.out.find("⚠️"), std::string::npos) << cut.out;

  const std::filesystem::path saved = program() / "images_adb" / "saldir_ana.png";
  // The saved PNG carries the size of the screen it was cut from.
  EXPECT_EQ(recorded_screen_size(saved), frame.size());
  const TemplateHit hit = locate_template(frame, read_template(saved));
  EXPECT_GE(hit.score, 0.99);
  // The template read back from disk must be found exactly where it was cut, which shows that
  // neither the pixels nor the rectangle shifted on the way.
  EXPECT_EQ(hit.centre, rect.tl() + cv::Point(rect.width / 2, rect.height / 2));
  const CropScores scores = score_crop(frame, rect);
  ASSERT_TRUE(scores.elsewhere.has_value());
  // 0.75 is the threshold that the check prints for this template below, so no other place on the
  // screen could be taken for the button.
  EXPECT_LT(*scores.elsewhere, 0.75);

  // The rest are still missing: the check names them and fails.
  const ProcessResult check = tool({"check"});
  // One template was found but others do not exist yet, so the exit code is 1 although the cut
  // itself succeeded.
  EXPECT_EQ(check.exit_code, 1) << check.out;
  EXPECT_NE(check.out.find("✅ saldir_ana: bu ekranda bulundu (skor 1.00, eşik 0.75"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("❌ eslesme_bul: eksik ("), std::string::npos) << check.out;
}

TEST_F(CaptureOnDevsimTest, RecordedDropPointsAreTheOnesTheEngineReads) {
  // The list is a single argument, with spaces between the pairs. The tool writes it, and the
  // settings reader then has to return the same points, in the same order and without a warning.
  const ProcessResult set = tool({"points", "deploy_points", "--set", "400,300 800,250 1200,300"});
  ASSERT_EQ(set.exit_code, 0) << set.out << set.err;
  // Read from the config file that the fixture wrote, so the points have to be stored beside the
  // serial already there.
  const settings::DropPointRead read = settings::read_drop_points(program() / "config_adb.json");
  ASSERT_TRUE(read.points.has_value());
  EXPECT_EQ(*read.points, (std::vector<settings::DropPoint>{{400, 300}, {800, 250}, {1200, 300}}));
  EXPECT_TRUE(read.warning.empty()) << read.warning;
}

}  // namespace
}  // namespace ravelin::capture
