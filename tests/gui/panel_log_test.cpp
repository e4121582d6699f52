// The log path: lines from any thread reach the log box on the GUI thread, complete and in
// each thread's order; the box is never trimmed and keeps what the user typed.
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <sstream>
#include <thread>

#include "gui_adb/panel/log_poster.h"
#include "gui_adb/run_control/disk_log.h"
#include "platform/local_time.h"
#include "tests/gui/panel_fixture.h"
#include "tests/support/fake_clock.h"

namespace ravelin::gui {
namespace {

using testing::drain_events;
using testing::PanelTest;
using testing::process_until;

// Splits at line feeds. The one that ends the text adds no empty line, so "a\n" is one line and
// "a\n\n" is two, the second empty; an empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(PanelTest, LogPostsToTheEventLoopAndAppendsOneLineFeed) {
  open_panel();
  panel->log("🔍 barbar savaşçısı aranıyor...");
  EXPECT_EQ(log_text(), "") << "shown on a later turn of the event loop, not during the call";
  drain_events();
  EXPECT_EQ(log_text(), "🔍 barbar savaşçısı aranıyor...\n");

  // A line feed inside a message is kept, and an empty message still adds its own, which is why
  // the text ends in two.
  panel->log("iki\nsatır");
  panel->log("");
  drain_events();
  EXPECT_EQ(log_text(), "🔍 barbar savaşçısı aranıyor...\niki\nsatır\n\n");
}

TEST_F(PanelTest, LinesFromSeveralThreadsArriveCompleteAndInEachThreadsOrder) {
  open_panel();
  constexpr int THREADS = 4;
  constexpr int LINES = 400;
  // The threads share this one callback by reference; it stays valid because they are joined
  // before the test leaves the scope.
  auto log = panel->log_callback();
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < LINES; ++i)
        log("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  panel->log("from the GUI thread");
  // The GUI thread is blocked here and handles no events, so posting a line must not wait for it,
  // or this join would never end.
  for (auto& thread : threads) thread.join();

  // 4 threads with 400 lines each and the GUI thread's own line make 1601.
  ASSERT_TRUE(process_until([&] { return lines_of(log_text()).size() == THREADS * LINES + 1; }));
  std::map<int, int> next_line;
  for (const std::string& line : lines_of(log_text())) {
    // This line may land anywhere among the others, so it has no place in the per-thread count.
    if (line == "from the GUI thread") continue;
    int thread = -1;
    int index = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &thread, &index), 2) << line;
    // A thread not seen before starts at 0 in the map, so a lost, doubled or swapped line shows up
    // as a wrong index.
    EXPECT_EQ(index, next_line[thread]) << "thread " << thread;
    next_line[thread] = index + 1;
  }
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(next_line[t], LINES);
}

// The constructor loads the file and posts its line while no events are handled. It must still
// come out ahead of a line logged later.
TEST_F(PanelTest, LoadLineOfConstructionIsTheFirstLineOnceTheLoopRuns) {
  write_config(R"({"repeat": 3})");
  open_panel();
  EXPECT_EQ(log_text(), "");
  panel->log("sonra");
  drain_events();
  EXPECT_EQ(lines_of(log_text()), (std::vector<std::string>{"📂 Ayarlar yüklendi!", "sonra"}));
}

TEST_F(PanelTest, TypedTextStaysAndLaterLinesGoAfterIt) {
  open_panel();
  panel->root->show();
  panel->log("bir");
  drain_events();
  panel->status_text->setFocus();
  // The cursor goes in front of "bir", so the typed text and the appended line end up at opposite
  // ends.
  panel->status_text->moveCursor(QTextCursor::Start);
  QTest::keyClicks(panel->status_text, "yazdim ");
  panel->log("iki");
  drain_events();
  EXPECT_EQ(log_text(), "yazdim bir\niki\n");
  // "yazdim " is seven characters long, so 7 is where typing left the cursor; appending "iki" must
  // not move it.
  EXPECT_EQ(panel->status_text->textCursor().position(), 7) << "the user's cursor stays put";
}

TEST_F(PanelTest, LogBoxKeepsEveryLineAndShowsTheEnd) {
  open_panel();
  panel->root->show();
  // The log box is on the third tab, which has to be the current one for the box to be laid out
  // and its scroll bar to have a range.
  panel->tabview->setCurrentIndex(2);
  for (int i = 0; i < 3000; ++i) panel->log("satır " + std::to_string(i));
  drain_events();
  const auto lines = lines_of(log_text());
  ASSERT_EQ(lines.size(), 3000u);
  EXPECT_EQ(lines.front(), "satır 0");
  EXPECT_EQ(lines.back(), "satır 2999");
  QScrollBar* bar = panel->status_text->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(LogPoster, NothingArrivesOnceDetachedEvenWhatWasStillQueued) {
  std::vector<std::string> delivered;
  auto receiver = std::make_unique<QObject>();
  LogPoster poster(receiver.get(), [&](const std::string& line) { delivered.push_back(line); });
  poster.post("teslim");
  drain_events();
  EXPECT_EQ(delivered, std::vector<std::string>{"teslim"});

  poster.post("kuyrukta");  // queued when its window goes
  // Detaching comes before the receiver is destroyed. From then on the queued line is dropped, and
  // a later post does not reach for the receiver.
  poster.detach();
  receiver.reset();
  poster.post("sonra");
  drain_events();
  EXPECT_EQ(delivered, std::vector<std::string>{"teslim"});
}

TEST_F(PanelTest, LogCallbackOutlivesThePanelSafely) {
  open_panel();
  auto log = panel->log_callback();
  // Still queued when the panel goes, while the next line is logged with no panel at all; the new
  // panel opened below must receive neither.
  log("kuyrukta");
  panel.reset();
  log("sonra");  // must neither crash nor touch freed memory (the sanitizer build checks)
  drain_events();
  open_panel();
  drain_events();
  EXPECT_EQ(log_text(), "") << "an old panel's lines never reach a new one";
}

// A disk log whose time stands still, so that file names and time stamps can be compared as fixed
// text.
std::shared_ptr<run_control::DiskLog> disk_log_in(const std::filesystem::path& logs) {
  run_control::DiskLogOptions options;
  options.folder = logs;
  options.clock = std::make_shared<ravelin::testing::FakeClock>(1'800'000'000.0);  // 08:00 UTC
  // An offset of 0 keeps the result independent of the machine's time zone: the clock's value
  // falls on 2027-01-15 at 08:00:00.
  options.local_time = [](double wall) { return platform::civil_time(wall, 0); };
  return std::make_shared<run_control::DiskLog>(options);
}

TEST_F(PanelTest, EveryLoggedLineAlsoReachesTheDisk) {
  PanelDeps deps;
  deps.program_folder = folder.path();
  deps.dialogs = dialogs;
  const auto disk = disk_log_in(folder.path() / "logs");
  deps.disk_log = disk;
  panel = std::make_unique<RavelinAdbGUI>(std::move(deps));
  panel->log("bir");
  panel->log_callback()("iki");
  // The thread gets its own copy of the callback and is joined at once, which fixes the order of
  // the three lines.
  std::thread([log = panel->log_callback()] { log("üç"); }).join();
  // Lines may still be on their way to the disk, so the file is read only after a flush.
  disk->flush();
  EXPECT_EQ(ravelin::testing::read_file(folder.path() / "logs" / "ravelin-2027-01-15.log"),
            "08:00:00 bir\n08:00:00 iki\n08:00:00 üç\n");
  ASSERT_TRUE(process_until([&] { return lines_of(log_text()).size() == 3; }));
  EXPECT_EQ(lines_of(log_text()), (std::vector<std::string>{"bir", "iki", "üç"}));
}

TEST_F(PanelTest, AFailingDiskIsOneWarningInTheBoxAndLoggingGoesOn) {
  // A plain file stands where the log folder's parent should be, so the folder cannot be created.
  ravelin::testing::write_file(folder.path() / "not_a_folder", "x");
  PanelDeps deps;
  deps.program_folder = folder.path();
  deps.dialogs = dialogs;
  const auto disk = disk_log_in(folder.path() / "not_a_folder" / "logs");
  deps.disk_log = disk;
  panel = std::make_unique<RavelinAdbGUI>(std::move(deps));
  for (int i = 0; i < 5; ++i) panel->log("satır " + std::to_string(i));
  disk->flush();
  // Five logged lines and one warning make six.
  ASSERT_TRUE(process_until([&] { return lines_of(log_text()).size() == 6; }));
  int warnings = 0;
  for (const std::string& line : lines_of(log_text()))
    warnings += line.starts_with("⚠️ ") ? 1 : 0;
  EXPECT_EQ(warnings, 1) << log_text();
  panel->log("sonra");
  // Seven is the six from before and this line; the disk still fails, but no second warning is
  // counted in.
  ASSERT_TRUE(process_until([&] { return lines_of(log_text()).size() == 7; }));
}

}  // namespace
}  // namespace ravelin::gui
