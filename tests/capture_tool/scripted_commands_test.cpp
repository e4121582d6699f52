// The scripted forms over a fake device: templates cut in exact device pixels with their screen
// size, replaced only on request, drop points written into the settings file as the panel
// writes it, and the check's list and exit status. The program itself for its usage errors.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/required_templates.h"
#include "bot_engine_adb/template_catalogue.h"
#include "capture_tool/command_line.h"
#include "capture_tool/scripted_commands.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_bridge_factory.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace ravelin::capture {
namespace {

using ravelin::testing::AdbOp;
using ravelin::testing::FakeAdbState;
using ravelin::testing::FakeClock;
using ravelin::testing::read_file;
using ravelin::testing::TempFolder;
using ravelin::testing::write_file;

// Runs the capture tool's commands inside the test process: run() parses an argument list, gives
// the command a fake bridge over state_ and collects its text in out_, so a test reads the status,
// the output and the files left in its own temporary folder. The device's frame is RGB while
// imread() returns BGR, so image comparisons go through to_bgr(). Where the settings file must
// match byte for byte, Python's json module supplies the expected text. Only the last test starts
// the built program, since it looks at the process's exit code and error stream.
constexpr const char* SERIAL = "127.0.0.1:5555";

// Distinct blurred noise, in RGB as the device sends it.
cv::Mat screen_rgb(cv::Size size, int seed) {
  cv::Mat frame(size, CV_8UC3);
  // The seed fixes the noise: the same size and seed give the same frame in each run, and another
  // seed gives a frame whose crops do not match this one.
  cv::RNG rng(static_cast<std::uint64_t>(seed));
  rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(frame, frame, {5, 5}, 0);
  return frame;
}

cv::Mat to_bgr(const cv::Mat& rgb) {
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

class ScriptedCommandsTest : public ::testing::Test {
 public:  // the case tables' lambdas reach the fixture
  // Members are initialised before this body runs, so state_ and frame_rgb_ are ready here
  // although they are declared at the end of the class.
  ScriptedCommandsTest() {
    state_->add_device(SERIAL, {1600, 900});
    state_->set_frame(SERIAL, frame_rgb_);
  }

  int run(const std::vector<std::string>& args) {
    // output() holds just the latest command's text. Without this, a second run in one test would
    // be checked against the first one's lines too.
    out_.str("");
    const ToolCommand command = parse_command_line(args);
    ToolDeps deps;
    deps.program_folder = folder_.path();
    // The factory shares state_, so a device removed or given another frame between two runs is
    // what the next run meets.
    deps.make_bridge = ravelin::testing::fake_bridge_factory(state_, clock_);
    return run_command(command, deps, out_);
  }
  std::string output() const { return out_.str(); }
  std::filesystem::path images() const { return folder_.path() / "images_adb"; }
  std::filesystem::path config() const { return folder_.path() / "config_adb.json"; }
  cv::Mat frame_bgr() const { return to_bgr(frame_rgb_); }

  TempFolder folder_;
  std::shared_ptr<FakeAdbState> state_ = std::make_shared<FakeAdbState>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  cv::Mat frame_rgb_ = screen_rgb({1600, 900}, 11);
  std::ostringstream out_;
};

TEST_F(ScriptedCommandsTest, ATemplateIsCutInExactDevicePixelsAndRecordsTheScreen) {
  // The numbers after --rect are x, y, width and height, the same order as in the cv::Rect cut
  // from the frame below.
  ASSERT_EQ(run({"template", "saldir_ana", "--rect", "700", "400", "120", "60"}), 0) << output();
  const std::filesystem::path path = images() / "saldir_ana.png";
  const cv::Mat saved = cv::imread(path.string(), cv::IMREAD_COLOR);
  ASSERT_EQ(saved.size(), cv::Size(120, 60));
  // NORM_INF is the largest difference in a single channel, so 0 means that the file holds the
  // frame's pixels with no scaling and no swapped colours.
  EXPECT_EQ(cv::norm(saved, frame_bgr()(cv::Rect(700, 400, 120, 60)), cv::NORM_INF), 0.0);
  EXPECT_EQ(recorded_screen_size(path), cv::Size(1600, 900));
  EXPECT_NE(output().find("kendi yerinde skor 1.000"), std::string::npos) << output();
  EXPECT_EQ(output().find("⚠️"), std::string::npos) << output();

  // The engine's own matching finds it at its centre, and the card goes to its folder.
  const TemplateHit hit = locate_template(frame_bgr(), read_template(path));
  EXPECT_GE(hit.score, 0.99);
  // 700 + 120 / 2 = 760 and 400 + 60 / 2 = 430: a hit is reported at its centre, not at its
  // corner.
  EXPECT_EQ(hit.centre, cv::Point(760, 430));
  ASSERT_EQ(run({"template", "barbar", "askerler", "--rect", "10", "820", "70", "70"}), 0);
  EXPECT_TRUE(std::filesystem::exists(images() / "askerler" / "barbar.png"));
}

TEST_F(ScriptedCommandsTest, AnExistingTemplateIsReplacedOnlyWithReplaceAndKeptAsBak) {
  // This is not a PNG on purpose: finding the exact text again shows that the old file was left
  // alone or moved, not decoded and written anew.
  write_file(images() / "ileri.png", "old template bytes");
  EXPECT_EQ(run({"template", "ileri", "--rect", "10", "10", "50", "50"}), 1);
  EXPECT_NE(output().find("❌ Şablon kaydedilmedi: "), std::string::npos) << output();
  EXPECT_NE(output().find("--replace"), std::string::npos) << output();
  EXPECT_EQ(read_file(images() / "ileri.png"), "old template bytes");
  EXPECT_FALSE(std::filesystem::exists(images() / "ileri.png.bak"));

  EXPECT_EQ(run({"template", "ileri", "--rect", "10", "10", "50", "50", "--replace"}), 0)
      << output();
  EXPECT_EQ(read_file(images() / "ileri.png.bak"), "old template bytes");
  EXPECT_EQ(cv::imread((images() / "ileri.png").string()).size(), cv::Size(50, 50));
}

TEST_F(ScriptedCommandsTest, BadRectanglesAndNoDeviceWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // 1590 + 20 = 1610 passes the screen's width of 1600, and a width of 0 leaves nothing to cut.
  const std::vector<Case> cases = {
      {{"template", "ileri", "--rect", "1590", "0", "20", "20"},
       "❌ Dikdörtgen kabul edilmedi: dikdörtgen (1590,0 20x20) ekranın dışına taşıyor"},
      {{"template", "ileri", "--rect", "0", "0", "0", "20"},
       "❌ Dikdörtgen kabul edilmedi: dikdörtgen boş (0x20)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), 1);
    // rfind() from position 0 can match only at the beginning, so this is a starts-with check and
    // 0 is the place of the match.
    EXPECT_EQ(output().rfind(c.line, 0), 0U) << output();
  }
  state_->remove_device(SERIAL);
  EXPECT_EQ(run({"template", "ileri", "--rect", "0", "0", "20", "20"}), 1);
  EXPECT_EQ(output().rfind("❌ Cihaza ulaşılamadı (", 0), 0U) << output();
  EXPECT_EQ(run({"shot", (folder_.path() / "s.png").string()}), 1);
  // Checked after the refused rectangles and the missing device together: not even an empty images
  // folder may be left behind.
  EXPECT_FALSE(std::filesystem::exists(images()));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "s.png"));
}

TEST_F(ScriptedCommandsTest, ARepeatedCropAndASizeMismatchAreWarnedButSaved) {
  // Without clone() both names would share one pixel buffer, and the copy below would change
  // frame_rgb_ as well.
  cv::Mat repeated = frame_rgb_.clone();
  // The crop now appears a second time at 900,500. The centre of that copy is 930,520, the point
  // the warning names, and its score of 1.00 is above the limit of 0.65.
  repeated(cv::Rect(100, 100, 60, 40)).copyTo(repeated(cv::Rect(900, 500, 60, 40)));
  state_->set_frame(SERIAL, repeated);
  // The recorded size differs from the device's 1600x900, which brings the second warning. The
  // file has another name than the new crop, so no --replace is needed.
  write_file(images() / "tamam.png", encode_template_png(cv::Mat(20, 20, CV_8UC3), {1280, 720}));
  EXPECT_EQ(run({"template", "ileri", "--rect", "100", "100", "60", "40"}), 0) << output();
  EXPECT_NE(
      output().find("⚠️ Bu parça ekranın başka bir yerinde de neredeyse aynı görünüyor "
                    "(skor 1.00, nokta 930,520; eşik 0.65)"),
      std::string::npos)
      << output();
  EXPECT_NE(output().find("⚠️ 1 şablon 1280x720 ekrandan kesilmiş, bu ekran 1600x900"),
            std::string::npos)
      << output();
}

TEST_F(ScriptedCommandsTest, AShotIsTheWholeFrameWithItsSize) {
  const std::filesystem::path shot = folder_.path() / "ekran.png";
  ASSERT_EQ(run({"shot", shot.string()}), 0) << output();
  EXPECT_EQ(cv::norm(cv::imread(shot.string()), frame_bgr(), cv::NORM_INF), 0.0);
  EXPECT_EQ(recorded_screen_size(shot), cv::Size(1600, 900));
}

// Python's json.load and json.dump(indent=4, ensure_ascii=True) of the file with the key set.
std::string python_reference(const std::filesystem::path& source, const std::string& points) {
  // A missing source counts as an empty object, which covers the case with no settings file yet.
  // The text is written without a line end, so the settings file must end at its closing brace
  // too.
  const std::string script =
      "import json,sys\n"
      "try:\n"
      "    o = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "except FileNotFoundError:\n"
      "    o = {}\n"
      "o['deploy_points'] = json.loads(sys.argv[2])\n"
      "sys.stdout.write(json.dumps(o, indent=4, ensure_ascii=True))\n";
  return ravelin::testing::run_checked({RAVELIN_PYTHON3, "-c", script, source.string(), points});
}

TEST_F(ScriptedCommandsTest, DropPointsAreWrittenAsThePanelWritesKeepingEveryOtherKey) {
  // Holds what a rewrite could lose: a number beyond 64 bits, a fraction, null and letters outside
  // ASCII. deploy_points is not the last key, and giving it a new value must not move it.
  const std::string original =
      "{\"serial\": \"127.0.0.1:5555\", \"deploy_points\": [[1, 2]],\n"
      " \"foreign\": {\"nested\": [1.5, true, null], \"ş\": \"ğü\"},\n"
      " \"big\": 123456789012345678901234567890, \"repeat\": 0}";
  write_file(config(), original);
  // The command rewrites the settings file in place, so the reference is worked out from a second
  // copy of the original.
  const std::filesystem::path copy = folder_.path() / "original.json";
  write_file(copy, original);

  ASSERT_EQ(run({"points", "deploy_points", "--set", "100,200 300,400 5,6"}), 0) << output();
  EXPECT_EQ(output(), "✅ 3 bırakma noktası kaydedildi: " + config().string() + "\n");
  EXPECT_EQ(read_file(config()), python_reference(copy, "[[100,200],[300,400],[5,6]]"));

  // No file yet: one with the key alone.
  std::filesystem::remove(config());
  ASSERT_EQ(run({"points", "deploy_points", "--set", "7,8"}), 0) << output();
  EXPECT_EQ(read_file(config()), python_reference(folder_.path() / "none.json", "[[7,8]]"));
}

TEST_F(ScriptedCommandsTest, AFileThatCannotBeUsedIsNeverOverwritten) {
  // Cut-off JSON, two valid JSON values that are not objects, and bytes that are not UTF-8: none
  // of them gives an object to put the key into.
  const std::vector<std::string> bad_files = {"{ \"serial\": ", "[1, 2]", "\"text\"",
                                              std::string("\xff\xfe{}", 4)};
  for (const std::string& bytes : bad_files) {
    write_file(config(), bytes);
    EXPECT_EQ(run({"points", "deploy_points", "--set", "1,2"}), 1) << bytes;
    EXPECT_EQ(output().rfind("❌ Ayar dosyası kullanılamıyor, dokunulmadı: ", 0), 0U) << output();
    EXPECT_EQ(read_file(config()), bytes);
  }
  // Now the file is good and the argument is not. 1,2 is a point but x is none, so the whole list
  // is refused and the good point is not written on its own.
  write_file(config(), "{}");
  EXPECT_EQ(run({"points", "deploy_points", "--set", "1,2 x"}), 1);
  EXPECT_EQ(output().rfind("❌ Noktalar kabul edilmedi: 'x' bir nokta değil", 0), 0U) << output();
  EXPECT_EQ(read_file(config()), "{}");
}

class CheckCommandTest : public ScriptedCommandsTest {
 public:
  // Every button cut from the current frame at its own place, so all are "found" on it.
  void cut_every_button() {
    int x = 0;
    for (const NeededTemplate& needed : needed_button_templates()) {
      write_file(images() / (std::string(needed.name) + ".png"),
                 encode_template_png(frame_bgr()(cv::Rect(x, 300, 60, 40)).clone(), {1600, 900}));
      // The crops are 60 wide and 80 apart, so they do not overlap. The frame has room for 20 of
      // them: the last would start at 19 * 80 = 1520, and one more would begin at 1600, outside
      // the frame.
      x += 80;
    }
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    std::istringstream in(output());
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }
};

TEST_F(CheckCommandTest, AllFoundPassesWithOneLinePerTemplate) {
  cut_every_button();
  write_file(images() / "askerler" / "barbar.png",
             encode_template_png(frame_bgr()(cv::Rect(0, 800, 60, 60)).clone(), {1600, 900}));
  EXPECT_EQ(run({"check"}), 0) << output();
  const auto all = lines();
  // The troop card is not among the needed buttons but gets a line as well, after them, hence the
  // + 1.
  ASSERT_EQ(all.size(), needed_button_templates().size() + 1) << output();
  EXPECT_EQ(all[0], "✅ saldir_ana: bu ekranda bulundu (skor 1.00, eşik 0.75, nokta 30,320)");
  EXPECT_EQ(all.back().rfind("✅ askerler/barbar: bu ekranda bulundu", 0), 0U) << all.back();
}

TEST_F(CheckCommandTest, MissingOrNotFoundOnItsOwnScreenFails) {
  struct Case {
    const char* name;
    std::function<void(CheckCommandTest&)> spoil;
    int status;
    std::string line;  // the beginning of a line that must be there
  };
  const std::vector<Case> cases = {
      {"a button missing",
       [](CheckCommandTest& t) { std::filesystem::remove(t.images() / "eve_don.png"); }, 1,
       "❌ eve_don: eksik ("},
      {"a button of the shown screen not found",
       [](CheckCommandTest& t) {
         // guclendir is found, so the home screen is up; saldir_ana no longer matches.
         write_file(t.images() / "saldir_ana.png",
                    encode_template_png(to_bgr(screen_rgb({60, 40}, 99)), {1600, 900}));
       },
       1, "❌ saldir_ana: köyün ana ekranı açık ama bulunamadı (en iyi skor "},
      {"another screen's buttons are only listed",
       [](CheckCommandTest& t) {
         // Seed 5 is noise unrelated to the templates, which were cut from seed 11.
         t.state_->set_frame(SERIAL, screen_rgb({1600, 900}, 5));
         // The screen now shows none of them: nothing is "the current screen".
       },
       0, "➖ saldir_ana: var, bu ekranda yok (en iyi skor "},
      {"cut on another size",
       [](CheckCommandTest& t) {
         // The pixels do come from this frame; only the recorded size is another, and that alone
         // brings a warning without failing the check.
         write_file(
             t.images() / "tamam.png",
             encode_template_png(t.frame_bgr()(cv::Rect(0, 0, 30, 30)).clone(), {1280, 720}));
       },
       0, "⚠️ tamam: 1280x720 ekrandan kesilmiş, cihaz 1600x900 gösteriyor — "},
      {"no device", [](CheckCommandTest& t) { t.state_->remove_device(SERIAL); }, 1,
       "❌ Cihaza ulaşılamadı ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, and an earlier one may have changed the frame or removed the
    // device, so both are set again before the buttons are cut from the frame.
    state_->add_device(SERIAL, {1600, 900});
    state_->set_frame(SERIAL, frame_rgb_);
    std::filesystem::remove_all(images());
    cut_every_button();
    c.spoil(*this);
    EXPECT_EQ(run({"check"}), c.status) << output();
    bool seen = false;
    for (const std::string& line : lines()) seen |= line.rfind(c.line, 0) == 0;
    EXPECT_TRUE(seen) << output();
  }
}

TEST(CaptureToolProgramTest, ABadCommandLineExitsWithTwoAndTheUsage) {
  // Each list is wrong in its own way: an option without a command, an unknown command, a
  // separator in the template's name, and an option that does not belong to points.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--replace"},
                                             {"cut", "x"},
                                             {"template", "a/b", "--rect", "0", "0", "9", "9"},
                                             {"points", "deploy_points", "--rect"}}) {
    std::vector<std::string> argv = {RAVELIN_CAPTURE_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = ravelin::testing::run_process(argv);
    EXPECT_EQ(result.exit_code, USAGE_STATUS) << ::testing::PrintToString(args);
    EXPECT_NE(result.err.find("Kullanım:\n  adb_capture_tool shot DOSYA.png"), std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace ravelin::capture
