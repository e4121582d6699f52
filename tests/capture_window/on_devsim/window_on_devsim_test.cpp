// The window as a user drives it, offscreen with mouse events, against ravelin-devsim through
// a real adb server: drop points clicked into the settings file, a template dragged out of the
// live home screen and found there only, the warnings on crops that would mislead the engine,
// bad names and rectangles refused, and no device at all.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

#include "adb_bridge/serial_resolution.h"
#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/template_catalogue.h"
#include "capture_tool/crop_check.h"
#include "capture_tool/window/capture_window.h"
#include "capture_tool/window/screen_view.h"
#include "gui_adb/run_control/run_environment.h"
#include "gui_adb/settings/json_document.h"
#include "gui_adb/settings/settings_file.h"
#include "tests/capture_window/window_waits.h"
#include "tests/headless/game_on_devsim.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_folder.h"

namespace ravelin::capture {
namespace {

using namespace std::chrono_literals;
using ravelin::testing::DevsimProcess;
using ravelin::testing::DevsimSettings;
using ravelin::testing::FakeClock;
using ravelin::testing::GameOnDevsim;
using ravelin::testing::PrivateAdbServer;
using ravelin::testing::RecordingDialogs;
using ravelin::testing::TempFolder;

// Generous: two cores shared with other builds and a devsim and adb server of our own.
constexpr auto HOME_DEADLINE = 120s;

// Rounds to the nearest widget pixel. The view is scaled, so the event may stand for a device
// pixel slightly beside the one given; exact expectations go back through to_device().
QPoint at(const ScreenView& view, cv::Point device) { return view.to_widget(device).toPoint(); }

// Press, move and let go in the window's view, from one device pixel to another; then waits
// for the rectangle's scores.
void drag(CaptureWindow& window, cv::Point from, cv::Point to) {
  ScreenView& view = *window.screen_view();
  // The rectangle includes both ends of the drag, so a caller that wants a given area passes its
  // last pixel as `to`, not its br().
  QTest::mousePress(&view, Qt::LeftButton, {}, at(view, from));
  QTest::mouseMove(&view, at(view, to));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at(view, to));
  EXPECT_TRUE(wait_for_scores(window));
}

std::string text_of(const QLabel* label) { return label->text().toStdString(); }

// Connects the window to an adb server through the program's own run environment instead of a fake
// bridge. It returns without waiting for the first refresh, so a caller has to refresh and wait
// before it reads the frame or the status.
std::unique_ptr<CaptureWindow> open_window(const std::filesystem::path& program, int server_port,
                                           WindowMode mode,
                                           std::shared_ptr<RecordingDialogs> dialogs) {
  run_control::RunEnvironment environment;
  environment.server = {"127.0.0.1", server_port};
  environment.program_folder = program;
  environment.base_clock = std::make_shared<FakeClock>();  // retry pauses pass at once
  const run_control::RunContext context(environment);
  auto window = std::make_unique<CaptureWindow>(ToolDeps{program, context.bridge_factory()},
                                                std::move(mode), std::move(dialogs));
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->refresh_timer().stop();  // refreshes here come from the test only
  return window;
}

// One devsim with the game open for the whole suite; each test has its own program folder.
class WindowOnDevsimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made before the game, which is given this folder's path and leaves its templates there for
    // exported() to read.
    exported_ = std::make_unique<TempFolder>();
    try {
      game_ = std::make_unique<GameOnDevsim>(RAVELIN_DEVSIM_PATH, 4.0, exported_->path());
    } catch (const std::exception& e) {
      // The reason is kept as text and not thrown on, so that SetUp() can report it in each test
      // of the suite.
      start_error_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    // The game goes first because it was given the folder's path; the folder is removed only after
    // that.
    game_.reset();
    exported_.reset();
  }
  void SetUp() override {
    // game_ is null when the start failed. A failed ASSERT in SetUp() keeps the test's body from
    // running, so the bodies use game_ without checking it.
    ASSERT_TRUE(game_) << start_error_;
    std::ofstream(config()) << nlohmann::json{{"serial", game_->devsim().serial()}}.dump();
  }

  std::filesystem::path program() const { return program_.path(); }
  std::filesystem::path config() const { return program() / "config_adb.json"; }
  // Reads a template from the game's own folder. The tests write only to program_, so this
  // reference stays the same whatever they save.
  static cv::Mat exported(const std::string& name) {
    return read_template(exported_->path() / "images_adb" / (name + ".png"));
  }
  std::unique_ptr<CaptureWindow> open(WindowMode mode) {
    return open_window(program(), game_->server_port(), std::move(mode), dialogs_);
  }

  // Refreshes until the window's frame shows `templ`, as the game needs a moment to reach home.
  static bool wait_for_screen_with(CaptureWindow& window, const cv::Mat& templ) {
    // Real time is measured here, since the window's FakeClock does not follow it.
    const auto deadline = std::chrono::steady_clock::now() + HOME_DEADLINE;
    while (std::chrono::steady_clock::now() < deadline) {
      // The empty check stands before the match because a refresh that reached no device leaves no
      // frame to search.
      if (refresh_and_wait(window) && !window.screen_view()->frame().empty() &&
          locate_template(window.screen_view()->frame(), templ).score >= 0.99)
        return true;
      QTest::qWait(300);  // polling a real device, not one of the program's waits
    }
    // Running out of time is a result and not a failure here, so the caller can add the window's
    // status line to its message.
    return false;
  }

  // Static, because SetUpTestSuite() runs before a fixture object exists; the game then goes on
  // running from one test to the next.
  static std::unique_ptr<TempFolder> exported_;
  static std::unique_ptr<GameOnDevsim> game_;
  static std::string start_error_;
  // Not static: each test gets a new one, so templates and points saved by one are not found by
  // the next.
  TempFolder program_;
  std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
};

std::unique_ptr<TempFolder> WindowOnDevsimTest::exported_;
std::unique_ptr<GameOnDevsim> WindowOnDevsimTest::game_;
std::string WindowOnDevsimTest::start_error_;

TEST_F(WindowOnDevsimTest, ClickedPointsLandInTheSettingsFileAsItsWriterWritesIt) {
  // One point is recorded already and must show up in the view. The rest has to outlive the save:
  // a nested foreign object, an escaped letter and a number beyond 64 bits.
  const std::string original = "{\"serial\": \"" + game_->devsim().serial() +
                               "\", \"deploy_points\": [[40, 30]], \"foreign\": {\"a\": [1.5, "
                               "null, \"\\u011f\"]}, \"big\": 123456789012345678901234567890}";
  // Replaces the file from SetUp() before the window opens, so that the window starts with the
  // recorded point.
  std::ofstream(config(), std::ios::binary) << original;
  auto window = open({WindowMode::Kind::points, "", ""});
  ScreenView& view = *window->screen_view();
  ASSERT_TRUE(refresh_and_wait(*window));
  ASSERT_EQ(view.frame().size(), cv::Size(1600, 900)) << text_of(window->status_label());
  ASSERT_EQ(view.points(), std::vector<cv::Point>{cv::Point(40, 30)});

  // Far apart from one another and from 40,30, so that no click lands on a marker that is already
  // there.
  const std::vector<cv::Point> targets = {{300, 200}, {800, 600}, {1200, 300}, {1500, 820}};
  for (const cv::Point& target : targets)
    QTest::mouseClick(&view, Qt::LeftButton, {}, at(view, target));
  // The recorded point removed, the second clicked one dragged elsewhere.
  QTest::mouseClick(&view, Qt::RightButton, {}, at(view, {40, 30}));
  QTest::mousePress(&view, Qt::LeftButton, {}, at(view, targets[1]));
  QTest::mouseMove(&view, at(view, {1000, 700}));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at(view, {1000, 700}));
  // With the recorded point gone, the four clicked ones remain in the order of the clicks. The
  // dragged one keeps its place at index 1.
  std::vector<cv::Point> expected;
  for (const cv::Point& target : {targets[0], cv::Point(1000, 700), targets[2], targets[3]})
    expected.push_back(*view.to_device(at(view, target)));
  ASSERT_EQ(view.points(), expected);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_LE(std::abs(expected[i].x - (i == 1 ? 1000 : targets[i].x)), 2) << i;  // scaled view
  }

  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(dialogs_->errors.empty()) << dialogs_->errors.front();
  settings::Json object = settings::parse_json_text(original);
  settings::Json list = settings::Json::array();
  for (const cv::Point& p : expected) list.push_back({p.x, p.y});
  object["deploy_points"] = list;
  const std::string written = ravelin::testing::read_file(config());
  // The expected text comes from the settings code's own reader and writer, which shows that the
  // window saves in the same format.
  EXPECT_EQ(written, settings::write_python_json(object, settings::TEXT_LINE_END));
  // This does not depend on the writer used above: a number read as a double would have lost its
  // last digits.
  EXPECT_NE(written.find("123456789012345678901234567890"), std::string::npos) << written;
  // The key keeps its old place. Taken out and added again, it would come after the foreign
  // object.
  EXPECT_LT(written.find("\"deploy_points\""), written.find("\"foreign\"")) << written;
  EXPECT_NE(text_of(window->status_label()).find("✅ 4 bırakma noktası kaydedildi: "),
            std::string::npos)
      << text_of(window->status_label());
}

TEST_F(WindowOnDevsimTest, ATemplateDraggedOutOfTheHomeScreenIsFoundThereAndNowhereElse) {
  const cv::Mat reference = exported("saldir_ana");
  ASSERT_FALSE(reference.empty());
  auto window = open({WindowMode::Kind::template_cut, "saldir_ana", ""});
  ASSERT_TRUE(wait_for_screen_with(*window, reference)) << text_of(window->status_label());
  ScreenView& view = *window->screen_view();
  // A copy of its own: later refreshes bring other frames into the view, while the matches below
  // must run on the frame the crop was cut from.
  const cv::Mat frame = view.frame().clone();
  const cv::Point centre = locate_template(frame, reference).centre;
  // Half the size on each side of the centre covers the button. A reference 80 wide gives 40, and
  // with both ends of the drag included the crop is about 81 wide.
  const cv::Point half(reference.cols / 2, reference.rows / 2);
  drag(*window, centre - half, centre + half);
  ASSERT_TRUE(view.selection().has_value());
  const cv::Rect rect = *view.selection();
  // Both ends are rounded to widget pixels, so a crop up to 4 pixels narrower than the reference
  // is accepted.
  EXPECT_GE(rect.width, reference.cols - 4);
  const std::string scores = text_of(window->scores_label());
  EXPECT_NE(scores.find("Kendi yerinde skor: 1.000"), std::string::npos) << scores;
  EXPECT_NE(scores.find("Eşik: 0.75"), std::string::npos) << scores;
  EXPECT_EQ(scores.find("⚠️"), std::string::npos) << scores;

  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  ASSERT_TRUE(dialogs_->errors.empty()) << dialogs_->errors.front();
  const std::filesystem::path saved = program() / "images_adb" / "saldir_ana.png";
  const cv::Mat cut = read_template(saved);
  ASSERT_EQ(cut.size(), rect.size());
  EXPECT_EQ(recorded_screen_size(saved), cv::Size(1600, 900));
  const TemplateHit hit = locate_template(frame, cut);
  EXPECT_GE(hit.score, 0.99);
  // Whole-number halves, as the match counts them: a width of 81 adds 40 to the left edge.
  EXPECT_EQ(hit.centre, rect.tl() + cv::Point(rect.width / 2, rect.height / 2));
  const CropScores crop = score_crop(frame, rect);
  // An optional has to hold a value before it is read. The value must stay under 0.75, the limit
  // shown in the label, which agrees with the missing warning.
  ASSERT_TRUE(crop.elsewhere.has_value());
  EXPECT_LT(*crop.elsewhere, 0.75);

  // The list now shows it found on this screen.
  ASSERT_TRUE(refresh_and_wait(*window));
  bool listed = false;
  for (int i = 0; i < window->template_list()->count(); ++i)
    listed |=
        window->template_list()->item(i)->text().startsWith("✅ saldir_ana: bu ekranda bulundu");
  EXPECT_TRUE(listed);
}

TEST_F(WindowOnDevsimTest, CropsThatWouldMisleadTheEngineAreWarnedBeforeSaving) {
  struct Case {
    const char* what;
    bool older_template_of_another_size;
    cv::Rect area;  // device pixels; empty: the home screen's attack button
    const char* warning;
  };
  const Case cases[] = {
      // The yard's top wall is one colour along its length: any stretch of it is found along
      // the whole wall.
      {"a stretch of the straight wall",
       false,
       {600, 184, 40, 30},
       "⚠️ Bu parça ekranın başka bir yerinde de neredeyse aynı görünüyor"},
      {"templates cut at another size",
       true,
       {},
       "⚠️ 1 şablon 1280x720 ekrandan kesilmiş, bu ekran 1600x900"},
  };
  const cv::Mat reference = exported("saldir_ana");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one program folder. Emptied here, it leaves the file written just below as
    // the only possible source of the size warning.
    std::filesystem::remove_all(program() / "images_adb");
    if (c.older_template_of_another_size) {
      std::filesystem::create_directories(program() / "images_adb");
      // One file gives the count of 1 in the expected warning. A single colour is enough for its
      // pixels, as the case is about the recorded size.
      std::ofstream(program() / "images_adb" / "ileri.png", std::ios::binary)
          << encode_template_png(cv::Mat(30, 60, CV_8UC3, cv::Scalar(20, 90, 200)), {1280, 720});
    }
    auto window = open({WindowMode::Kind::template_cut, "saldir_ana", ""});
    ASSERT_TRUE(wait_for_screen_with(*window, reference)) << text_of(window->status_label());
    ScreenView& view = *window->screen_view();
    cv::Rect area = c.area;
    if (area.empty()) {
      const cv::Point centre = locate_template(view.frame(), reference).centre;
      // Matches are reported by their centre but a rectangle starts at its corner, so half the
      // size is taken off to get back there.
      area = cv::Rect(centre - cv::Point(reference.cols / 2, reference.rows / 2), reference.size());
    }
    // br() lies one past the last pixel and drag() includes its end, so 1,1 is taken off: the area
    // 600,184 40x30 is dragged from 600,184 to 639,213.
    drag(*window, area.tl(), area.br() - cv::Point(1, 1));
    const std::string scores = text_of(window->scores_label());
    EXPECT_NE(scores.find(c.warning), std::string::npos) << scores;
  }
}

TEST_F(WindowOnDevsimTest, BadNamesAndEmptyRectanglesAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    const char* subfolder;
    // A piece of the message that belongs to the broken rule, so a refusal for some other reason
    // fails the case.
    const char* reason;
  };
  // The names break different rules: path separators, two dots inside a name, device names
  // reserved on Windows in upper and lower case, characters barred from file names there, and a
  // dot at the end. The last row has a good name with a bad subfolder.
  const Case cases[] = {
      {"../saldir_ana", "", "klasör ayırıcı"},
      {"alt/ileri", "", "klasör ayırıcı"},
      {"..ileri", "", "\"..\""},
      {"CON", "", "aygıt adı"},
      {"nul", "", "aygıt adı"},
      {"ileri?", "", "'?'"},
      {"ileri:2", "", "':'"},
      {"ileri.", "", "nokta ya da boşlukla bitemez"},
      {"barbar", "../images_adb", "alt klasör"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by the cases, so the previous error has to go for the count of 1 to
    // hold.
    dialogs_->errors.clear();
    // A bad name does not keep the window from opening or a rectangle from being drawn; it is
    // judged when the user saves.
    auto window = open({WindowMode::Kind::template_cut, c.name, c.subfolder});
    ASSERT_TRUE(refresh_and_wait(*window));
    ASSERT_FALSE(window->screen_view()->frame().empty()) << text_of(window->status_label());
    // A good rectangle, so that the name or the subfolder is the only thing left to refuse.
    drag(*window, {700, 400}, {760, 440});
    QTest::mouseClick(window->save_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs_->errors.size(), 1U);
    EXPECT_EQ(dialogs_->errors[0].rfind("Hata: Şablon kaydedilmedi: ", 0), 0U)
        << dialogs_->errors[0];
    EXPECT_NE(dialogs_->errors[0].find(c.reason), std::string::npos) << dialogs_->errors[0];
  }
  // Nothing written anywhere, "images_adb/../" included.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(program()))
    EXPECT_EQ(entry.path().filename(), "config_adb.json") << entry.path();

  // A click without a drag is an empty rectangle: refused with its reason, on screen and on save.
  dialogs_->errors.clear();
  auto window = open({WindowMode::Kind::template_cut, "ileri", ""});
  ASSERT_TRUE(refresh_and_wait(*window));
  ScreenView& view = *window->screen_view();
  QTest::mouseClick(&view, Qt::LeftButton, {}, at(view, {700, 400}));
  // An empty rectangle still counts as a selection. That is why the label and the error box call
  // it empty instead of asking for one to be drawn.
  ASSERT_TRUE(view.selection().has_value());
  EXPECT_TRUE(view.selection()->empty());
  // Read without waiting for scores: an empty rectangle is refused during the click itself.
  EXPECT_EQ(text_of(window->scores_label()).rfind("❌ Dikdörtgen kabul edilmedi: dikdörtgen boş", 0),
            0U)
      << text_of(window->scores_label());
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  ASSERT_EQ(dialogs_->errors.size(), 1U);
  EXPECT_NE(dialogs_->errors[0].find("dikdörtgen boş"), std::string::npos) << dialogs_->errors[0];
  EXPECT_FALSE(std::filesystem::exists(program() / "images_adb" / "ileri.png"));
}

// No device behind the serial: a line in the window, which stays usable; once the device is
// there, the refresh button finds it.
TEST(WindowWithoutDeviceTest, SaysSoStaysUsableAndTheRefreshButtonRetries) {
  // The serial search also tries these ports: a device of someone else's there would be found.
  for (int port = SCAN_FIRST_PORT; port <= SCAN_LAST_PORT; ++port)
    if (ravelin::testing::port_in_use(port))
      GTEST_SKIP() << "127.0.0.1:" << port << " is taken, so no device cannot be shown here";
  TempFolder program;
  PrivateAdbServer server(/*scan_emulator_ports=*/false);
  DevsimSettings settings;
  // The port is chosen now although nothing listens there yet: the settings file must name the
  // address first, and the devsim started further down takes it.
  settings.adb_port = ravelin::testing::free_even_port();
  const std::string serial = "127.0.0.1:" + std::to_string(settings.adb_port);
  std::ofstream(program.path() / "config_adb.json") << nlohmann::json{{"serial", serial}}.dump();
  auto dialogs = std::make_shared<RecordingDialogs>();
  auto window =
      open_window(program.path(), server.port(), {WindowMode::Kind::points, "", ""}, dialogs);
  // A refresh that finds no device still counts as finished, so this succeeds and the status line
  // can be read.
  ASSERT_TRUE(refresh_and_wait(*window));
  const std::string status = text_of(window->status_label());
  EXPECT_EQ(status.rfind("❌ Cihaza ulaşılamadı (", 0), 0U) << status;
  EXPECT_NE(status.find("aranan adres " + serial), std::string::npos) << status;
  EXPECT_TRUE(window->screen_view()->frame().empty());

  // Still usable: clicks on the empty view add nothing, saving says why it did not.
  QTest::mouseClick(window->screen_view(), Qt::LeftButton, {}, {50, 50});
  // Without a frame there are no device pixels a click could be mapped to.
  EXPECT_TRUE(window->screen_view()->points().empty());
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  ASSERT_EQ(dialogs->errors.size(), 1U);
  EXPECT_NE(dialogs->errors[0].find("Kaydedilecek nokta yok"), std::string::npos);

  // Takes the port that the settings file has named all along. It stays in scope to the end of the
  // test, so the device is there during the refresh.
  const DevsimProcess device(RAVELIN_DEVSIM_PATH, settings);
  QTest::mouseClick(window->refresh_button(), Qt::LeftButton);
  // The click has already asked for the refresh, so this only waits; refresh_and_wait() would ask
  // again and hide a button that does nothing.
  ASSERT_TRUE(wait_for_refresh(*window));
  EXPECT_EQ(text_of(window->status_label()).rfind("✅ Cihaz: " + serial + ", ekran 1600x900", 0), 0U)
      << text_of(window->status_label());
  EXPECT_EQ(window->screen_view()->frame().size(), cv::Size(1600, 900));
}

}  // namespace
}  // namespace ravelin::capture
