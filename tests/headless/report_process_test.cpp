// ravelin-headless --report as a program: the report of the folder's battle history on
// standard output, its picture, and the errors of a missing history or a misused option.
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "gui_adb/run_control/battle_report.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {
namespace {

// Starts the built ravelin-headless program as a child process and checks its exit status, both
// output streams and the picture it draws. Each test works in its own TempFolder and goes through
// headless(), which puts the program's path before the arguments. The expected report is computed
// here from the same HISTORY through the library's parse, make and text functions, so the test
// ties the program to the library and does not pin the report's wording.
const std::string HISTORY =
    "start_time,battle,skipped,gold,elixir,dark,deploy_seconds,battle_seconds,end_screens_found,"
    "walls_added\r\n"
    "2027-01-15T23:10:00+03:00,1,2,600000,200000,3000,12.5,60,yes,0\r\n"
    "2027-01-15T23:25:30+03:00,2,0,450000,350000,1200,10.0,90,no,6\r\n"
    "2027-01-16T03:40:00+03:00,1,1,300000,300000,2500,9.8,45,yes,0\r\n";

// Qt's offscreen platform lets the program draw on a machine that has no display.
ProcessResult headless(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {RAVELIN_HEADLESS_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, RunOptions().with_env({{"QT_QPA_PLATFORM", "offscreen"}}));
}

TEST(HeadlessReport, PrintsTheReportAndDrawsAPictureThatShowsIt) {
  TempFolder folder;
  write_file(folder / "logs" / "battles.csv", HISTORY);
  const auto picture = folder / "rapor.png";
  const ProcessResult r =
      headless({"--report", "--folder", folder.path().string(), "--png", picture.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, run_control::report_text(run_control::make_battle_report(
                       run_control::parse_battle_history(HISTORY))));
  std::set<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "logs"))
    logs.insert(entry.path().filename().string());
  EXPECT_EQ(logs, std::set<std::string>{"battles.csv"}) << "a report is no run: no log file";

  // imread returns an empty image instead of throwing when the file is missing or unreadable,
  // hence the assertion before any pixel is read. IMREAD_COLOR yields three 8-bit channels, the
  // layout that at<cv::Vec3b> below relies on.
  const cv::Mat image = cv::imread(picture.string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.cols, 1200);
  EXPECT_EQ(image.rows, 720);
  // Not blank: the gold and the battles' bar colours are there, in many pixels, among others.
  std::set<std::tuple<int, int, int>> colours;
  int gold = 0;
  int battles = 0;
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      const cv::Vec3b p = image.at<cv::Vec3b>(y, x);
      colours.insert({p[0], p[1], p[2]});
      // OpenCV keeps pixels as blue, green, red, so this is the colour written #f5c518 in RGB
      // order. Only exact matches count; blended edge pixels do not.
      gold += p == cv::Vec3b(0x18, 0xc5, 0xf5) ? 1 : 0;
      battles += p == cv::Vec3b(0xf8, 0xbd, 0x38) ? 1 : 0;
    }
  EXPECT_GT(colours.size(), 20U);
  // The limits are loose on purpose of layout changes: 2000 of the 1200 x 720 = 864000 pixels is
  // about a quarter of a percent.
  EXPECT_GT(gold, 2000);
  EXPECT_GT(battles, 2000);
}

TEST(HeadlessReport, AMissingHistoryOrAMisusedOptionIsAClearError) {
  TempFolder folder;
  const ProcessResult missing = headless({"--report", "--folder", folder.path().string()});
  // Status 1 means that a well-formed request could not be carried out; the misused options below
  // end with 2.
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("no battle history to read"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");

  // In order: an option that lacks its --report, a date in the wrong form, and an option that
  // contradicts --report. Each must be answered with its own reason, not with the missing
  // history's.
  const std::pair<std::vector<std::string>, std::string> misuses[] = {
      {{"--since", "2027-01-16"}, "--since and --png go with --report"},
      {{"--report", "--since", "16.01.2027"}, "--since needs a date YYYY-MM-DD"},
      {{"--report", "--battles", "3"}, "--report runs no bot"},
  };
  for (const auto& [args, reason] : misuses) {
    const ProcessResult r = headless(args);
    EXPECT_EQ(r.exit_code, 2) << reason;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace ravelin::testing
