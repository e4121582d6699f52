// The setup check over a fake ADB server and device, a program folder built by the test and a
// fake OCR: every item's good and bad form, and that a fault shows up in its own line only.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/png_text.h"

#include "bot_engine_adb/required_templates.h"
#include "gui_adb/run_control/setup_check.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_bridge_factory.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace ravelin::run_control {
namespace {

using ravelin::testing::AdbOp;
using ravelin::testing::FakeAdbClient;
using ravelin::testing::FakeAdbState;
using ravelin::testing::FakeClock;
using ravelin::testing::TempFolder;

// Runs run_setup_check over a fake device, a temporary program folder and a fake OCR reader, and
// checks the lines it returns. The fixture's constructor builds a setup in which every item
// passes; a test then changes state_, ocr_ or the folder and calls check(), which hands these same
// objects to the setup check. Many expectations go by position: server, device, game, an optional
// tap path line, the templates, the home screen button, the cards, OCR and last the settings file.
// Changing that order or the number of templates therefore moves the indexes used below.
constexpr const char* SERIAL = "127.0.0.1:5555";
// The fake device files its shell answers under this command text. A process number as the answer
// means the game runs, an empty answer that it is closed.
constexpr const char* GAME_PID_QUERY = "pidof com.supercell.clashofclans";
constexpr std::size_t TEMPLATE_COUNT = 15;  // both lists, "saldir_ana" once
// Spans x 100 to 140 and y 50 to 70, so its centre is 100 + 40 / 2 = 120 and 50 + 20 / 2 = 60, the
// point that the good setup's line reports.
const cv::Rect HOME_ATTACK_BOX(100, 50, 40, 20);

// Reads nothing from an image: an empty result is enough for the OCR item to pass. text() goes
// through digits(), so the one flag breaks both, while words() ignores it.
class FakeOcr final : public OcrReader {
 public:
  bool broken = false;
  std::string digits(const cv::Mat&) override {
    if (broken) throw OcrError("Tesseract could not load eng from /nowhere/tessdata");
    return "";
  }
  std::string text(const cv::Mat& image) override { return digits(image); }
  std::vector<OcrWord> words(const cv::Mat&) override { return {}; }
};

class SetupCheckTest : public ::testing::Test {
 public:  // the fault table's lambdas spoil the setup through these
  // GoogleTest makes a new fixture for each test, so each one starts from the good setup. The
  // members declared further down are already initialised when this body runs.
  SetupCheckTest() { set_up_good(); }

  // A device with the game open, every template, four unit cards, a settings file.
  void set_up_good() {
    // A new state drops the devices, injected faults and recorded calls that an earlier case left
    // in the old one.
    state_ = std::make_shared<FakeAdbState>();
    state_->add_device(SERIAL, {1600, 900});
    state_->set_frame(SERIAL, home_screen_rgb());
    state_->set_shell_output(SERIAL, GAME_PID_QUERY, "4242\n");
    // The reader object is kept between cases, unlike the state, so its flag has to be put back by
    // hand.
    ocr_->broken = false;
    // Clears away files that a case damaged or added. On the first call the folder does not exist
    // yet, which remove_all does not treat as an error.
    std::filesystem::remove_all(images());
    for (const char* name : ATTACK_CYCLE_TEMPLATES)
      write_png(images() / (std::string(name) + ".png"));
    for (const char* name : WALL_UPGRADE_TEMPLATES)
      write_png(images() / (std::string(name) + ".png"));
    // Must follow both loops: they write a plain picture under this name too, and this replaces it
    // with the real crop of the home screen, which the button search needs.
    write_recorded_png(images() / "saldir_ana.png", home_attack_bgr(), {1600, 900});
    write_png(images() / "askerler" / "barbar.png");
    write_png(images() / "askerler" / "okcu.png");
    write_png(images() / "kahramanlar" / "barbar_kral.png");
    write_png(images() / "buyuler" / "yildirim.png");
    write_config(std::string(R"({"serial": ")") + SERIAL + R"("})");
  }

  std::filesystem::path images() const { return folder_.path() / "images_adb"; }
  // Returns void because ASSERT_TRUE leaves the function with a plain return. A failed write marks
  // the test as failed but does not stop the caller.
  static void write_png(const std::filesystem::path& path, int width = 40, int height = 20) {
    // imwrite does not create missing folders.
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(
        cv::imwrite(path.string(), cv::Mat(height, width, CV_8UC3, cv::Scalar(30, 90, 200))));
  }
  // A textured screen, so that a crop of it is found at its own place only.
  static cv::Mat home_screen_rgb() {
    cv::Mat frame(900, 1600, CV_8UC3);
    // The fixed seed gives the same pixels on each call. That is why the crop made in
    // home_attack_bgr() matches the frame given to the fake device exactly.
    cv::RNG rng(20);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
  }
  static cv::Mat other_screen_rgb(cv::Size size) {
    cv::Mat frame(size, CV_8UC3);
    // Another seed gives unrelated noise, so the home attack button cannot be found on this
    // screen.
    cv::RNG rng(7);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
  }
  static cv::Mat home_attack_bgr() {
    cv::Mat bgr;
    // The device's frames are RGB while OpenCV's image files work in BGR. Without the swap the
    // stored template would have red and blue exchanged and would not match the screen.
    cv::cvtColor(home_screen_rgb()(HOME_ATTACK_BOX), bgr, cv::COLOR_RGB2BGR);
    return bgr;
  }
  // Stores the size of the screen the template was cut from inside the PNG, which the check later
  // compares with the device. Pictures from write_png carry no such size and are reported as cut
  // from an unknown screen.
  static void write_recorded_png(const std::filesystem::path& path, const cv::Mat& image,
                                 cv::Size screen) {
    // Binary mode keeps the PNG bytes as they are on platforms that translate line ends.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << encode_template_png(image, screen);
  }
  void write_config(const std::string& text) {
    // Opening truncates the old file, and the temporary stream closes at the end of the statement,
    // so the text is on disk before check() runs.
    std::ofstream(folder_.path() / "config_adb.json") << text;
  }

  // Builds the inputs anew on each call, so a test may change the setup and check again.
  std::vector<CheckLine> check() {
    SetupCheckInputs inputs;
    inputs.program_folder = folder_.path();
    inputs.server = {"127.0.0.1", 5037};
    // Captures the pointer as it is now. After set_up_good() has replaced state_, the next check()
    // talks to the new state.
    inputs.make_client = [state = state_] { return std::make_unique<FakeAdbClient>(state); };
    inputs.make_bridge = ravelin::testing::fake_bridge_factory(state_, clock_);
    inputs.ocr = ocr_;
    inputs.describe_tap_path = describe_tap_path_;
    return run_setup_check(inputs);
  }

  TempFolder folder_;
  std::shared_ptr<FakeAdbState> state_ = std::make_shared<FakeAdbState>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::shared_ptr<FakeOcr> ocr_ = std::make_shared<FakeOcr>();
  // Empty unless a test sets it, and then the result has no tap path line.
  std::function<std::string(const std::string&)> describe_tap_path_;
};

TEST_F(SetupCheckTest, AGoodSetupPassesEveryItemInOrder) {
  const std::vector<CheckLine> lines = check();
  // Three lines before the templates and four after them: 3 + 15 + 4 = 22.
  ASSERT_EQ(lines.size(), 3 + TEMPLATE_COUNT + 4);
  for (const CheckLine& line : lines) {
    EXPECT_TRUE(line.ok) << line.text;
    // rfind with position 0 can match only at the start, so it serves as a "begins with" test here
    // and below.
    EXPECT_EQ(line.text.rfind("✅ ", 0), 0U) << line.text;
  }
  EXPECT_TRUE(all_passed(lines));
  EXPECT_EQ(lines[0].text, "✅ ADB sunucusu yanıt veriyor (127.0.0.1:5037)");
  EXPECT_EQ(lines[1].text, "✅ Cihaz bulundu: 127.0.0.1:5555, ekran 1600x900");
  EXPECT_EQ(lines[2].text, "✅ Oyun çalışıyor (com.supercell.clashofclans)");
  EXPECT_EQ(lines[3].text.rfind("✅ Şablon saldir_ana: ", 0), 0U) << lines[3].text;
  EXPECT_NE(lines[3].text.find("(40x20), 1600x900 ekrandan kesilmiş"), std::string::npos)
      << lines[3].text;
  // The second template was written by write_png without a screen size. That is worth a remark in
  // its line but is no failure.
  EXPECT_NE(lines[4].text.find(", kesildiği ekran bilinmiyor"), std::string::npos) << lines[4].text;
  // The score is a full 1.00 because the template was cut from this very frame.
  EXPECT_EQ(lines[3 + TEMPLATE_COUNT].text,
            "✅ Ana ekranda SALDIR! bulundu (saldir_ana, skor 1.00, eşik 0.75, nokta 120,60)");
  EXPECT_EQ(lines[4 + TEMPLATE_COUNT].text, "✅ Kartlar: 2 asker, 1 kahraman, 1 büyü kartı");
  EXPECT_EQ(lines[5 + TEMPLATE_COUNT].text, "✅ OCR dil verisi yüklendi (Tesseract)");
  EXPECT_EQ(lines.back().text.rfind("✅ Ayar dosyası okundu: ", 0), 0U) << lines.back().text;
  // Each template of both lists has its line.
  for (const char* name : WALL_UPGRADE_TEMPLATES) {
    // Counts instead of merely searching, so that a name present in both lists, such as
    // saldir_ana, is caught if it gets two lines.
    int found = 0;
    for (const CheckLine& line : lines)
      found += line.text.rfind("✅ Şablon " + std::string(name) + ": ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(found, 1) << name;
  }
}

TEST_F(SetupCheckTest, EachFaultFailsItsOwnLinesAndSaysTheRemedy) {
  struct Case {
    const char* name;
    // Takes the fixture as a parameter, so the table's functions capture nothing and act on
    // whatever state_ holds when they are called.
    std::function<void(SetupCheckTest&)> spoil;
    std::vector<std::string> failing;  // the beginnings of exactly the ❌ lines, in order
  };
  // Some faults carry over to the items that depend on them: with the server down, the device and
  // game lines fail as well. The home screen line is not among the failures there, so a screen
  // that could not be looked at is not blamed on the template.
  const std::vector<Case> cases = {
      {"server down",
       [](SetupCheckTest& t) { t.state_->fail_always(AdbOp::list_devices); },
       {"❌ ADB sunucusu yanıt vermiyor (127.0.0.1:5037): ", "❌ Cihaz aranamadı — ",
        "❌ Oyun kontrol edilemedi — "}},
      {"no device",
       [](SetupCheckTest& t) { t.state_->remove_device(SERIAL); },
       {"❌ Cihaz bulunamadı (", "❌ Oyun kontrol edilemedi — "}},
      {"game closed",
       [](SetupCheckTest& t) { t.state_->set_shell_output(SERIAL, GAME_PID_QUERY, ""); },
       {"❌ Oyun çalışmıyor (com.supercell.clashofclans) — "}},
      {"template missing",
       [](SetupCheckTest& t) { std::filesystem::remove(t.images() / "ileri.png"); },
       {"❌ Şablon eksik: "}},
      {"template unreadable",
       [](SetupCheckTest& t) { std::ofstream(t.images() / "tamam_duvar.png") << "not a png"; },
       {"❌ Şablon okunamıyor: "}},
      {"template wider than the screen",
       [](SetupCheckTest& t) { write_png(t.images() / "eve_don.png", 1601, 10); },
       {"❌ Şablon ekrandan büyük: "}},
      {"template cut on another screen size",
       [](SetupCheckTest& t) {
         // The picture itself fits on the 1600x900 screen; the recorded 1280x720 is what makes
         // this line fail.
         write_recorded_png(t.images() / "ileri.png", cv::Mat(20, 40, CV_8UC3), {1280, 720});
       },
       {"❌ Şablon ileri: "}},
      {"every template cut at 1600x900, the device shows 1280x720",
       [](SetupCheckTest& t) {
         // The screen size is given when a device is added, so changing it means removing the
         // device and adding it again, then setting its game answer and frame.
         t.state_->remove_device(SERIAL);
         t.state_->add_device(SERIAL, {1280, 720});
         t.state_->set_shell_output(SERIAL, GAME_PID_QUERY, "4242\n");
         t.state_->set_frame(SERIAL, other_screen_rgb({1280, 720}));
         // Overwrites every needed template with one that records 1600x900, so that each conflicts
         // with the 1280x720 device.
         for (const NeededTemplate& needed : needed_button_templates())
           write_recorded_png(t.images() / (std::string(needed.name) + ".png"), home_attack_bgr(),
                              {1600, 900});
       },
       [] {
         // Each template names the two sizes; the bot would find nothing on this screen.
         std::vector<std::string> lines(TEMPLATE_COUNT, "❌ Şablon ");
         // Comes after one entry for each of the 15 templates, which makes 16 failing lines in
         // all.
         lines.emplace_back("❌ Şu anki ekranda SALDIR! bulunamadı");
         return lines;
       }()},
      {"home attack button not on the screen",
       [](SetupCheckTest& t) {
         // Keeps the 1600x900 size, so the templates stay valid and only the search for the button
         // fails.
         t.state_->set_frame(SERIAL, other_screen_rgb({1600, 900}));
       },
       {"❌ Şu anki ekranda SALDIR! bulunamadı (saldir_ana, en iyi skor "}},
      {"screen capture fails",
       [](SetupCheckTest& t) { t.state_->fail_always(AdbOp::screencap); },
       {"❌ Ekran görüntüsü alınamadı: "}},
      {"no cards",
       [](SetupCheckTest& t) {
         // All three folders have to go, since the case expects a count of zero for each kind in a
         // single failing line.
         for (const char* kind : {"askerler", "kahramanlar", "buyuler"})
           std::filesystem::remove_all(t.images() / kind);
       },
       {"❌ Hiç birim kartı yok (0 asker, 0 kahraman, 0 büyü kartı) — "}},
      {"OCR data missing",
       [](SetupCheckTest& t) { t.ocr_->broken = true; },
       {"❌ OCR dil verisi yüklenemedi: Tesseract could not load eng from /nowhere/tessdata"}},
      {"settings not JSON",
       [](SetupCheckTest& t) { t.write_config("{ \"serial\": "); },
       {"❌ Ayar dosyası okunamıyor: "}},
      {"settings refused by Start",
       [](SetupCheckTest& t) { t.write_config(R"({"battle_time": {"min": 9, "max": 9}})"); },
       {"❌ Ayar dosyasındaki değerler Başlat'ın kontrolünden geçmiyor ("}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Repairs what the previous case spoiled; without it the faults would pile up and the lists of
    // failing lines would no longer fit.
    set_up_good();
    c.spoil(*this);

    const std::vector<CheckLine> lines = check();
    EXPECT_FALSE(all_passed(lines));
    std::vector<std::string> failing;
    for (const CheckLine& line : lines) {
      EXPECT_EQ(line.text.rfind(line.ok ? "✅ " : "❌ ", 0), 0U) << line.text;
      // A passing line needs only its mark; the rest of the loop is about failing lines.
      if (line.ok) continue;
      failing.push_back(line.text);
      // What to do follows the reason, after a dash.
      const auto dash = line.text.find(" — ");
      // Stops the test when there is no dash, since the sum below would make no sense with npos.
      ASSERT_NE(dash, std::string::npos) << line.text;
      // Asks for more than ten bytes after the dash, so the advice cannot be empty or a stub.
      // Sizes are in bytes: the dash with its two spaces takes five in UTF-8.
      EXPECT_GT(line.text.size(), dash + std::string(" — ").size() + 10) << line.text;
    }
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(failing.size(), c.failing.size()) << ::testing::PrintToString(failing);
    for (std::size_t i = 0; i < failing.size(); ++i)
      EXPECT_EQ(failing[i].rfind(c.failing[i], 0), 0U) << failing[i];
  }
}

TEST_F(SetupCheckTest, ATemplateCutOnAnotherScreenSizeNamesBothSizesAndTheRemedy) {
  write_recorded_png(images() / "ileri.png", home_attack_bgr(), {1280, 720});
  const std::filesystem::path path = images() / "ileri.png";
  const std::vector<CheckLine> lines = check();
  // generic_string() writes forward slashes on every platform, and the check's line is expected to
  // do the same.
  const std::string expected = "❌ Şablon ileri: " + path.generic_string() +
                               " 1280x720 ekrandan kesilmiş, cihaz 1600x900 gösteriyor — "
                               "şablonu bu ekrandan yeniden kes (adb_capture_tool template ileri).";
  // Searches by the whole text rather than by position, so the order of the templates does not
  // matter here.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&](const CheckLine& l) { return l.text == expected; }),
            lines.end())
      << ::testing::PrintToString(lines.size()) << " lines, none is " << expected;
}

TEST_F(SetupCheckTest, TheDeviceIsLookedForAtTheSettingsFilesAddress) {
  // The usual address is taken away, so a check that ignored the settings file would find no
  // device at all.
  state_->remove_device(SERIAL);
  state_->add_device("127.0.0.1:5571", {1280, 720});
  state_->set_shell_output("127.0.0.1:5571", GAME_PID_QUERY, "7\n");
  write_config(R"({"serial": "127.0.0.1:5571"})");
  const std::vector<CheckLine> lines = check();
  EXPECT_EQ(lines[1].text, "✅ Cihaz bulundu: 127.0.0.1:5571, ekran 1280x720");
  EXPECT_EQ(state_->calls().front().op, AdbOp::list_devices) << "the server probe comes first";
  // The device line alone would not prove that a connection was made, so the recorded calls are
  // searched for a connect to that address.
  bool connected_there = false;
  for (const auto& call : state_->calls())
    connected_there |= call.op == AdbOp::connect && call.address == "127.0.0.1:5571";
  EXPECT_TRUE(connected_there);
}

TEST_F(SetupCheckTest, TheTapPathLineFollowsTheGameWhenAProbeIsGiven) {
  std::string probed;
  // Keeps the address it was called with, to show that the probe is asked about the same device as
  // the other items.
  describe_tap_path_ = [&](const std::string& serial) {
    probed = serial;
    return std::string("tap path: input tap (no touchscreen found)");
  };
  std::vector<CheckLine> lines = check();
  // One more line than without a probe: 4 + 15 + 4 = 23. It sits at index 3, after the game, and
  // moves the templates down by one.
  ASSERT_EQ(lines.size(), 4 + TEMPLATE_COUNT + 4);
  // The probe's own beginning, "tap path: ", is replaced by the line's label and does not appear
  // twice.
  EXPECT_EQ(lines[3].text, "✅ Dokunma yolu: input tap (no touchscreen found)");
  EXPECT_EQ(probed, SERIAL);
  EXPECT_TRUE(all_passed(lines));

  // An exception from the probe must become a failing line with its message and a remedy, and must
  // not end the whole check.
  describe_tap_path_ = [](const std::string&) -> std::string {
    throw std::runtime_error("adb server went away");
  };
  lines = check();
  EXPECT_EQ(lines[3].text,
            "❌ Dokunma yolu anlaşılamadı: adb server went away — ADB sunucusunu ve cihaz "
            "bağlantısını kontrol et.");

  state_->remove_device(SERIAL);  // no device: nothing to probe
  lines = check();
  // Without a device the item is left out altogether, so it does not add a second failure for the
  // same cause.
  for (const CheckLine& line : lines) EXPECT_EQ(line.text.find("Dokunma yolu"), std::string::npos);
}

TEST_F(SetupCheckTest, WithoutASettingsFileTheDefaultsServe) {
  std::filesystem::remove(folder_.path() / "config_adb.json");
  const std::vector<CheckLine> lines = check();
  // A missing settings file counts as passed, unlike one that exists but cannot be read.
  EXPECT_TRUE(all_passed(lines));
  EXPECT_EQ(lines.back().text.rfind("✅ Ayar dosyası yok, varsayılan ayarlar kullanılacak: ", 0), 0U)
      << lines.back().text;
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "config_adb.json")) << "nothing written";
}

}  // namespace
}  // namespace ravelin::run_control
