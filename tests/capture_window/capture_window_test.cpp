// The window over a fake device: drop points clicked, dragged and removed land in the settings
// file exactly; a rectangle dragged on the screen shows its scores and warnings and is saved in
// device pixels, an existing template only after a yes; no device is a line, not a failure.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/png_text.h"
#include "capture_tool/window/capture_window.h"
#include "capture_tool/window/screen_view.h"
#include "gui_adb/panel/background_threads.h"
#include "tests/capture_window/window_waits.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_bridge_factory.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_folder.h"

namespace ravelin::capture {
namespace {

using ravelin::testing::FakeAdbState;
using ravelin::testing::FakeClock;
using ravelin::testing::read_file;
using ravelin::testing::RecordingDialogs;
using ravelin::testing::TempFolder;

// The device under this address is registered by the fixture; the status line check and the
// settings text in the tests spell the same address out, so a change here has to be made there
// too.
constexpr const char* SERIAL = "127.0.0.1:5555";

// The device place and the colour that a hover line ("x,y  #rrggbb") names; nothing when the
// line is not one. The place is taken from the line itself: a late layout pass on a loaded
// machine may move the view between the hover and any mapping made after it.
struct HoverLine {
  cv::Point place;
  QString colour;
};
// Only the shape is checked: "800,450  #0a1b2c" splits at the double space into a place and a
// colour, and the place at its comma. toInt() gives 0 for text that is no number, so callers still
// compare the place with the one they hovered over.
std::optional<HoverLine> hover_line(const QString& line) {
  const QStringList parts = line.split("  ");
  if (parts.size() != 2) return std::nullopt;
  const QStringList place = parts[0].split(',');
  if (place.size() != 2) return std::nullopt;
  return HoverLine{{place[0].toInt(), place[1].toInt()}, parts[1]};
}

// The same seed gives the same picture, so a test can tell two frames apart by seed alone. Noise
// makes each crop practically unique, which the scoring tests need: a crop should match at its own
// place and nowhere else. cv::Mat takes rows first, so this is 1600 wide and 900 high, and the
// channels count as RGB.
cv::Mat screen_rgb(int seed) {
  cv::Mat frame(900, 1600, CV_8UC3);
  cv::RNG rng(static_cast<std::uint64_t>(seed));
  rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(frame, frame, {5, 5}, 0);
  return frame;
}

// A device whose screen capture waits until the test opens the gate. The wait is bounded, so a
// capture made on the GUI thread fails the test instead of hanging it.
class CaptureGate {
 public:
  // Runs on whichever thread makes the device call. Calls other than a screen capture pass at
  // once, so only captures stall.
  void hold(const ravelin::testing::AdbCall& call) {
    if (call.op != ravelin::testing::AdbOp::screencap) return;
    std::unique_lock lock(mutex_);
    // Counted before the wait, so a test can see that a capture has begun while it is still
    // blocked.
    ++entered_;
    // The wait releases the mutex, which lets entered() and open() be called meanwhile. The
    // predicate covers a gate opened beforehand: once open it stays open, and later captures go
    // straight through. After 30 seconds the capture carries on and the flag stays set for the
    // test to check.
    if (!opened_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; })) timed_out_ = true;
  }
  void open() {
    {
      // The flag changes under the mutex, so a capture cannot check it, find it closed and then
      // miss the notification before it sleeps.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  int entered() const {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  bool timed_out() const {
    std::lock_guard lock(mutex_);
    return timed_out_;
  }

 private:
  // Mutable so that the const readers can lock it; the counters are written on the capturing
  // thread and read on the test's.
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int entered_ = 0;
  bool timed_out_ = false;
};

// Each test gets its own folder, fake device and dialogs. The window reaches the device through a
// bridge built on state_, so a test changes what the device shows by changing state_, before
// open() for the first frame or later for the next refresh. The member initialisers run before the
// constructor's body, so frame_rgb_ is already drawn when it is handed over.
class CaptureWindowTest : public ::testing::Test {
 protected:
  CaptureWindowTest() {
    state_->add_device(SERIAL, {1600, 900});
    state_->set_frame(SERIAL, frame_rgb_);
  }

  // Returns a window on show whose first refresh has ended, with a frame or, without a device,
  // with its error line. Files and device changes meant for that first refresh must be in place
  // before the call. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  std::unique_ptr<CaptureWindow> open(WindowMode mode) {
    ToolDeps deps;
    deps.program_folder = folder_.path();
    deps.make_bridge = ravelin::testing::fake_bridge_factory(state_, clock_);
    auto window = std::make_unique<CaptureWindow>(deps, std::move(mode), dialogs_);
    window->show();
    // Tests map device places to widget places right after this, and the mapping depends on the
    // size the view has on show.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->refresh_timer().stop();  // refreshes here come from the test only
    EXPECT_TRUE(wait_for_refresh(*window));
    return window;
  }
  std::filesystem::path config() const { return folder_.path() / "config_adb.json"; }
  // The device delivers RGB, while the view's frame and cv::imread use BGR, so comparisons go
  // through this copy.
  cv::Mat frame_bgr() const {
    cv::Mat bgr;
    cv::cvtColor(frame_rgb_, bgr, cv::COLOR_RGB2BGR);
    return bgr;
  }
  // Call it after open(): with the hook already set, the window's first refresh would stall at the
  // gate. The hook shares ownership of the gate, so a capture still waiting on another thread
  // keeps a live object.
  std::shared_ptr<CaptureGate> stall_captures() {
    auto gate = std::make_shared<CaptureGate>();
    state_->set_hook([gate](const ravelin::testing::AdbCall& call) { gate->hold(call); });
    return gate;
  }
  // Rounds to a whole widget pixel. The view is smaller than the screen, so a widget pixel spans
  // more than one device pixel and the way back through to_device() may land slightly beside the
  // start.
  static QPoint at(const ScreenView& view, cv::Point device) {
    return view.to_widget(device).toPoint();
  }

  TempFolder folder_;
  std::shared_ptr<FakeAdbState> state_ = std::make_shared<FakeAdbState>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
  cv::Mat frame_rgb_ = screen_rgb(4);
};

TEST_F(CaptureWindowTest, TheScreenIsScaledToFitAndWidgetPlacesMapToDevicePixels) {
  auto window = open({WindowMode::Kind::points, "", ""});
  ScreenView& view = *window->screen_view();
  ASSERT_EQ(view.frame().size(), cv::Size(1600, 900));
  EXPECT_LT(view.width(), 1600);  // scaled down to fit
  // Both extreme corners are included because rounding there could fall outside the picture. The
  // tolerance of 2 covers the rounding: at half scale, x 123 is widget 61.5, rounds to 62 and
  // comes back as 124.
  for (const cv::Point device :
       {cv::Point(0, 0), cv::Point(800, 450), cv::Point(1599, 899), cv::Point(123, 777)}) {
    const auto back = view.to_device(at(view, device));
    ASSERT_TRUE(back.has_value()) << device;
    EXPECT_LE(std::abs(back->x - device.x), 2) << device;
    EXPECT_LE(std::abs(back->y - device.y), 2) << device;
  }
  EXPECT_FALSE(view.to_device(QPointF(-5, -5)).has_value());
  EXPECT_NE(window->status_label()->text().toStdString().find("✅ Cihaz: 127.0.0.1:5555, ekran "
                                                              "1600x900"),
            std::string::npos);

  // The spy records only what is emitted after it is made, so it has to come before the move.
  QSignalSpy hovered(&view, &ScreenView::hovered);
  QTest::mouseMove(&view, at(view, {800, 450}));
  ASSERT_GE(hovered.count(), 1);
  const QString line = hovered.last().at(0).toString();
  const auto hover = hover_line(line);
  ASSERT_TRUE(hover.has_value()) << line.toStdString();
  const cv::Point device = hover->place;
  // ASSERT, not EXPECT, because the place is used next to index the frame, and at() does not check
  // its range in release builds.
  ASSERT_LE(std::abs(device.x - 800), 8) << line.toStdString();
  ASSERT_LE(std::abs(device.y - 450), 8) << line.toStdString();  // inside the picture
  // at() takes row then column, hence y before x.
  const cv::Vec3b bgr = frame_bgr().at<cv::Vec3b>(device.y, device.x);
  // The channels are read backwards to turn BGR into #rrggbb, each padded to two digits: 10
  // becomes "0a".
  EXPECT_EQ(hover->colour, QString("#%1%2%3")
                               .arg(bgr[2], 2, 16, QChar('0'))
                               .arg(bgr[1], 2, 16, QChar('0'))
                               .arg(bgr[0], 2, 16, QChar('0')));
}

TEST_F(CaptureWindowTest, ClickedDraggedAndRemovedPointsLandInTheSettingsFileExactly) {
  // The settings hold things a careless rewrite would lose: a key the tool does not know, a null,
  // and an integer too large for 64 bits, which a double would round.
  const std::string original =
      "{\"serial\": \"127.0.0.1:5555\", \"foreign\": {\"a\": [1.5, null]}, "
      "\"big\": 123456789012345678901234567890}";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // window opens.
  std::ofstream(config(), std::ios::binary) << original;
  auto window = open({WindowMode::Kind::points, "", ""});
  ScreenView& view = *window->screen_view();

  // The places lie far apart, so that no click lands on a marker set earlier.
  const std::vector<QPoint> clicks = {at(view, {300, 200}), at(view, {800, 600}),
                                      at(view, {1200, 300})};
  for (const QPoint& click : clicks) QTest::mouseClick(&view, Qt::LeftButton, {}, click);
  ASSERT_EQ(view.points().size(), 3U);
  // Marker 2 dragged elsewhere, marker 1 removed.
  const QPoint moved_to = at(view, {1000, 700});
  // Pressing exactly where the second marker was set picks it up instead of adding a fourth.
  QTest::mousePress(&view, Qt::LeftButton, {}, clicks[1]);
  QTest::mouseMove(&view, moved_to);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, moved_to);
  QTest::mouseClick(&view, Qt::RightButton, {}, clicks[0]);
  // Expected values come from the widget places that were really used, not from the round numbers,
  // since rounding may shift them by a pixel or so. The remaining markers keep their order: the
  // dragged one, then the third.
  const std::vector<cv::Point> expected = {*view.to_device(moved_to), *view.to_device(clicks[2])};
  ASSERT_EQ(view.points(), expected);

  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  EXPECT_TRUE(dialogs_->errors.empty());
  // The settings file has been rewritten by now, so Python gets a fresh copy of the original text
  // to edit.
  const std::filesystem::path copy = folder_.path() / "original.json";
  std::ofstream(copy, std::ios::binary) << original;
  const std::string points = "[[" + std::to_string(expected[0].x) + "," +
                             std::to_string(expected[0].y) + "],[" + std::to_string(expected[1].x) +
                             "," + std::to_string(expected[1].y) + "]]";
  // Python makes the same edit as a reference: its integers have no size limit, its dictionaries
  // keep key order, and a new deploy_points key goes last. Indent, ASCII escapes and the final
  // newline are part of the expected bytes.
  const std::string script =
      "import json,sys\n"
      "o = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "o['deploy_points'] = json.loads(sys.argv[2])\n"
      "sys.stdout.write(json.dumps(o, indent=4, ensure_ascii=True))\n";
  EXPECT_EQ(read_file(config()),
            ravelin::testing::run_checked({RAVELIN_PYTHON3, "-c", script, copy.string(), points}));

  // Opened again, the window shows what the file holds.
  auto again = open({WindowMode::Kind::points, "", ""});
  EXPECT_EQ(again->screen_view()->points(), expected);
}

TEST_F(CaptureWindowTest, AFileThatCannotBeUsedGetsAnErrorBoxAndIsKept) {
  // Cut off after the key, so it is not valid JSON.
  std::ofstream(config(), std::ios::binary) << "{ \"serial\": ";
  auto window = open({WindowMode::Kind::points, "", ""});
  ScreenView& view = *window->screen_view();
  QTest::mouseClick(&view, Qt::LeftButton, {}, at(view, {400, 400}));
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  ASSERT_EQ(dialogs_->errors.size(), 1U);
  // rfind() with position 0 can match only at the very start, so this is a starts-with check; the
  // detail after the colon is left open.
  EXPECT_EQ(dialogs_->errors[0].rfind("Hata: Ayar dosyası kullanılamıyor, dokunulmadı: ", 0), 0U)
      << dialogs_->errors[0];
  EXPECT_EQ(read_file(config()), "{ \"serial\": ");
}

TEST_F(CaptureWindowTest, ADraggedRectangleShowsItsScoresAndIsSavedInDevicePixels) {
  auto window = open({WindowMode::Kind::template_cut, "ileri", ""});
  ScreenView& view = *window->screen_view();
  const QPoint from = at(view, {600, 300}), to = at(view, {700, 360});
  QTest::mousePress(&view, Qt::LeftButton, {}, from);
  QTest::mouseMove(&view, to);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
  ASSERT_TRUE(view.selection().has_value());
  const cv::Rect rect = *view.selection();
  EXPECT_EQ(rect.tl(), *view.to_device(from));
  // The pixels under both ends of the drag belong to the rectangle, while br() lies one past the
  // last: from x 600 to x 700 the width is 101.
  EXPECT_EQ(rect.br() - cv::Point(1, 1), *view.to_device(to));
  ASSERT_TRUE(wait_for_scores(*window));
  const std::string scores = window->scores_label()->text().toStdString();
  EXPECT_NE(scores.find("Kendi yerinde skor: 1.000"), std::string::npos) << scores;
  EXPECT_NE(scores.find("Eşik: 0.65"), std::string::npos) << scores;
  EXPECT_EQ(scores.find("⚠️"), std::string::npos) << scores;

  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  const std::filesystem::path path = folder_.path() / "images_adb" / "ileri.png";
  const cv::Mat saved = cv::imread(path.string());
  // Checked first because cv::norm needs two images of the same size.
  ASSERT_EQ(saved.size(), rect.size());
  // NORM_INF is the largest difference of any channel of any pixel, so 0 means the crop was saved
  // without loss.
  EXPECT_EQ(cv::norm(saved, frame_bgr()(rect), cv::NORM_INF), 0.0);
  EXPECT_EQ(recorded_screen_size(path), cv::Size(1600, 900));
  EXPECT_TRUE(dialogs_->questions.empty());

  // The list shows it found on this screen.
  ASSERT_TRUE(wait_for_refresh(*window));
  bool listed = false;
  for (int i = 0; i < window->template_list()->count(); ++i)
    listed |= window->template_list()->item(i)->text().startsWith("✅ ileri: bu ekranda bulundu");
  EXPECT_TRUE(listed);

  // Again: replaced only after a yes, the old one kept.
  const std::string first = read_file(path);
  dialogs_->answer = false;
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  ASSERT_EQ(dialogs_->questions.size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "images_adb" / "ileri.png.bak"));
  dialogs_->answer = true;
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  EXPECT_EQ(read_file(folder_.path() / "images_adb" / "ileri.png.bak"), first);
}

TEST_F(CaptureWindowTest, ARepeatingCropAndATooSmallOneAreWarnedBeforeSaving) {
  cv::Mat repeated = frame_rgb_.clone();
  // Both sides are views into the same image, and as their sizes match the copy lands in the image
  // itself. The patch at (500,200) gets a twin 500 to the right and 400 down, so the crop from
  // (540,230) to (620,290) also appears at (1040,630).
  repeated(cv::Rect(500, 200, 200, 150)).copyTo(repeated(cv::Rect(1000, 600, 200, 150)));
  state_->set_frame(SERIAL, repeated);
  auto window = open({WindowMode::Kind::template_cut, "saldir_ana", ""});
  ScreenView& view = *window->screen_view();
  auto drag = [&](cv::Point a, cv::Point b) {
    QTest::mousePress(&view, Qt::LeftButton, {}, at(view, a));
    QTest::mouseMove(&view, at(view, b));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(view, b));
    EXPECT_TRUE(wait_for_scores(*window));
    return window->scores_label()->text().toStdString();
  };
  const std::string repeat = drag({540, 230}, {620, 290});
  EXPECT_NE(repeat.find("⚠️ Bu parça ekranın başka bir yerinde de"), std::string::npos)
      << repeat;
  // About 5 by 5 pixels, as both ends count.
  const std::string small = drag({100, 100}, {104, 104});
  EXPECT_NE(small.find("⚠️ Parça çok küçük"), std::string::npos) << small;
}

TEST_F(CaptureWindowTest, TheScoresOnShowAreThoseOfTheRectangleDrawnLast) {
  auto window = open({WindowMode::Kind::template_cut, "ileri", ""});
  ScreenView& view = *window->screen_view();
  // Unlike a drag that waits for its scores, this returns at once, so several rectangles can be
  // pending together.
  auto draw = [&](cv::Point a, cv::Point b) {
    QTest::mousePress(&view, Qt::LeftButton, {}, at(view, a));
    QTest::mouseMove(&view, at(view, b));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(view, b));
  };
  auto scores = [&] { return window->scores_label()->text().toStdString(); };
  // Drawn one after the other, faster than they can be scored: the last one counts, even when
  // it is refused at once and the others' scores come after.
  draw({100, 100}, {300, 250});
  draw({900, 500}, {960, 540});
  // A click without movement makes an empty rectangle.
  QTest::mouseClick(&view, Qt::LeftButton, {}, at(view, {500, 500}));
  ASSERT_TRUE(wait_for_scores(*window));
  EXPECT_EQ(scores().rfind("❌ Dikdörtgen kabul edilmedi: dikdörtgen boş", 0), 0U) << scores();

  draw({100, 100}, {300, 250});
  draw({400, 600}, {470, 650});
  const cv::Rect last = *view.selection();
  ASSERT_TRUE(wait_for_scores(*window));
  // The expected prefix holds the size and place of the last rectangle, so scores of the earlier
  // one could not pass even if they too were 1.000.
  EXPECT_EQ(scores().rfind(fmt::format("📐 {}x{} ({},{})\nKendi yerinde skor: 1.000", last.width,
                                       last.height, last.x, last.y),
                           0),
            0U)
      << scores();
}

TEST_F(CaptureWindowTest, ARectangleAFrameOfAnotherSizeLeavesOutIsDroppedAndSavingRefused) {
  auto window = open({WindowMode::Kind::template_cut, "ileri", ""});
  ScreenView& view = *window->screen_view();
  // Fits in 1600x900, but starts at x 1400, beyond the 1280 columns of the later frame.
  QTest::mousePress(&view, Qt::LeftButton, {}, at(view, {1400, 800}));
  QTest::mouseMove(&view, at(view, {1500, 860}));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at(view, {1500, 860}));
  ASSERT_TRUE(view.selection().has_value());
  // The emulator now shows 1280x720: the rectangle would leave the frame.
  state_->set_display_size(SERIAL, {1280, 720});
  cv::Mat smaller;
  cv::resize(frame_rgb_, smaller, {1280, 720});
  state_->set_frame(SERIAL, smaller);
  ASSERT_TRUE(refresh_and_wait(*window));
  ASSERT_TRUE(wait_for_scores(*window));
  EXPECT_EQ(view.frame().size(), cv::Size(1280, 720));
  EXPECT_FALSE(view.selection().has_value());
  // The label is back at its prompt to draw, with no scores left from the dropped rectangle.
  EXPECT_EQ(window->scores_label()->text().toStdString(),
            "Ekranda şablonun dikdörtgenini sürükleyerek çiz.");
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  ASSERT_EQ(dialogs_->errors.size(), 1U);
  EXPECT_EQ(dialogs_->errors[0], "Hata: Önce ekranda şablonun dikdörtgenini çiz.");
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "images_adb" / "ileri.png"));
}

TEST_F(CaptureWindowTest, NoDeviceIsALineAndTheNextRefreshTriesAgain) {
  // Removed before open(), so the first refresh is the one that fails.
  state_->remove_device(SERIAL);
  auto window = open({WindowMode::Kind::list, "", ""});
  EXPECT_EQ(window->status_label()->text().toStdString().rfind("❌ Cihaza ulaşılamadı (", 0), 0U)
      << window->status_label()->text().toStdString();
  EXPECT_GT(window->template_list()->count(), 0);  // the list still names what is missing
  EXPECT_TRUE(window->template_list()->item(0)->text().startsWith("❌ saldir_ana: eksik"));

  // The same window recovers without being opened again.
  state_->add_device(SERIAL, {1600, 900});
  ASSERT_TRUE(refresh_and_wait(*window));
  EXPECT_EQ(window->status_label()->text().toStdString().rfind("✅ Cihaz: ", 0), 0U);
  EXPECT_EQ(window->screen_view()->frame().size(), cv::Size(1600, 900));
}

TEST_F(CaptureWindowTest, TheScreenRefreshesEverySecondOnlyWhileVisible) {
  auto window = open({WindowMode::Kind::list, "", ""});
  window->hide();
  EXPECT_FALSE(window->refresh_timer().isActive());
  window->show();
  // open() had stopped the timer, so it runs here because of show().
  EXPECT_TRUE(window->refresh_timer().isActive());
  EXPECT_EQ(window->refresh_timer().interval(), 1000);
  window->refresh_timer().stop();
}

// The gate holds a capture halfway while the test uses the window. It is set after open(), so the
// view already has a frame to hover over and to score against.
TEST_F(CaptureWindowTest, ASlowDeviceLeavesTheWindowResponsiveWithOneCaptureAtATime) {
  auto window = open({WindowMode::Kind::template_cut, "ileri", ""});
  ScreenView& view = *window->screen_view();
  const auto gate = stall_captures();
  window->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate->entered() == 1; }, REFRESH_DEADLINE_MS));
  EXPECT_FALSE(gate->timed_out());  // refresh() came back while the device was still busy
  EXPECT_TRUE(window->refreshing());

  // Meanwhile the window answers the mouse on the frame it has...
  QSignalSpy hovered(&view, &ScreenView::hovered);
  const QPoint over = at(view, {333, 222});  // a place no other test moves the mouse to
  QTest::mouseMove(&view, over);
  ASSERT_GE(hovered.count(), 1);
  const QString line = hovered.last().at(0).toString();
  const auto hover = hover_line(line);
  ASSERT_TRUE(hover.has_value()) << line.toStdString();
  EXPECT_LE(std::abs(hover->place.x - 333), 8) << line.toStdString();
  EXPECT_LE(std::abs(hover->place.y - 222), 8) << line.toStdString();
  EXPECT_TRUE(hover->colour.startsWith('#')) << line.toStdString();
  QTest::mousePress(&view, Qt::LeftButton, {}, at(view, {600, 300}));
  QTest::mouseMove(&view, at(view, {700, 360}));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at(view, {700, 360}));
  // Scoring ends while the capture is still blocked, so it works on the frame at hand and does not
  // wait for the device.
  ASSERT_TRUE(wait_for_scores(*window));
  EXPECT_NE(window->scores_label()->text().toStdString().find("Kendi yerinde skor: 1.000"),
            std::string::npos);
  // ...and asks the device nothing more: the timer skips, a refresh asked for waits its turn.
  window->refresh_timer().setInterval(5);
  window->refresh_timer().start();
  QTest::qWait(100);
  window->refresh_timer().stop();
  // Two requests during one capture merge into a single later one, which is why the final count is
  // 2 and not 3.
  window->refresh();
  window->refresh();
  EXPECT_EQ(gate->entered(), 1);

  const cv::Mat next = screen_rgb(5);
  // Set before the gate opens, so the waiting refresh is sure to fetch the new picture.
  state_->set_frame(SERIAL, next);
  gate->open();
  ASSERT_TRUE(wait_for_refresh(*window));
  EXPECT_EQ(gate->entered(), 2);  // the one in flight, then the one asked for meanwhile
  cv::Mat next_bgr;
  cv::cvtColor(next, next_bgr, cv::COLOR_RGB2BGR);
  EXPECT_EQ(cv::norm(view.frame(), next_bgr, cv::NORM_INF), 0.0);
  EXPECT_FALSE(gate->timed_out());
}

TEST_F(CaptureWindowTest, AFrameThatArrivesAfterTheWindowClosedIsDropped) {
  auto window = open({WindowMode::Kind::list, "", ""});
  const auto gate = stall_captures();
  window->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate->entered() == 1; }, REFRESH_DEADLINE_MS));
  // Destroys the window while its capture is still blocked; the gate opens only afterwards, so the
  // frame has no window left to go to.
  window.reset();
  gate->open();
  // Once the background threads have ended, whatever they posted is already in the event queue, so
  // one pass over the events below is enough to deliver it.
  ASSERT_TRUE(
      QTest::qWaitFor([] { return gui::background_threads_alive() == 0; }, REFRESH_DEADLINE_MS));
  QCoreApplication::processEvents();  // a frame handed on would reach the gone window here
  EXPECT_FALSE(gate->timed_out());
}

}  // namespace
}  // namespace ravelin::capture
