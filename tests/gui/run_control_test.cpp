// Start, Stop, the statistics refresh and the two action buttons, over fake run steps.
#include <algorithm>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "gui_adb/settings/run_settings.h"
#include "tests/gui/run_fixture.h"

namespace ravelin::gui::testing {
namespace {

// Clicks the panel's real widgets while fake run steps stand in for the connection, the engine and
// the player. A test opens the panel, fills fields or scripts the fakes, clicks, waits for the
// background threads, drains the event queue, and then reads the buttons, log and dialogs. The
// wait comes before the drain because a worker's last updates may still be queued when it ends.
// Holding the connection pins a run at a known point, so a Stop, an edit or a second Start can
// land inside it. Two tables of cases cover refused field values and the restart button without an
// engine.
struct RefusedStart {
  const char* what;
  std::string gold, min_time, max_time, repeat, interval;
  std::string_view box;
};

class StartRefusalTest : public RunPanelTest, public ::testing::WithParamInterface<RefusedStart> {};

TEST_P(StartRefusalTest, ShowsTheBoxAndStartsNothing) {
  const RefusedStart& c = GetParam();
  open_run_panel();
  // Elixir and dark keep the text the panel opened with, so a refusal comes from one of the fields
  // set here.
  panel->gold->setText(QString::fromStdString(c.gold));
  panel->min_time->setText(QString::fromStdString(c.min_time));
  panel->max_time->setText(QString::fromStdString(c.max_time));
  panel->repeat->setText(QString::fromStdString(c.repeat));
  panel->wall_upgrade_interval->setText(QString::fromStdString(c.interval));

  panel->start_btn->click();
  drain_events();

  // An assert, because the next lines index the first error.
  ASSERT_EQ(dialogs->errors.size(), 1U);
  EXPECT_EQ(dialogs->errors[0].title, "Hata");
  EXPECT_EQ(dialogs->errors[0].text, c.box);
  EXPECT_EQ(buttons(), IDLE);
  // The refresh timer is still missing, so the refusal came before Start armed it.
  EXPECT_EQ(panel->stats_job, nullptr);
  EXPECT_TRUE(threads_done());
  EXPECT_EQ(steps->connects_started(), 0);
}

// The first row shows that the minimum must be strictly below the maximum: 40 and 40 is refused
// just like 50 and 40. In the comma row 1,000 and 2000 are in good order, so the number box can
// only come from the comma, which the gold field does accept.
INSTANTIATE_TEST_SUITE_P(
    Fields, StartRefusalTest,
    ::testing::Values(
        RefusedStart{"equal times", "1000000", "40", "40", "10", "10", settings::MIN_TIME_ERROR},
        RefusedStart{"minimum above maximum", "0", "50", "40", "1", "10", settings::MIN_TIME_ERROR},
        // All six numbers are read before the times are compared.
        RefusedStart{"bad repeat and bad times", "0", "50", "40", "abc", "10",
                     settings::START_NUMBER_ERROR},
        RefusedStart{"commas only in thresholds", "0", "1,000", "2000", "1", "10",
                     settings::START_NUMBER_ERROR},
        RefusedStart{"bad threshold", "bir milyon", "30", "40", "1", "10",
                     settings::START_NUMBER_ERROR},
        // The interval is read after the times: a bad one still gives the number box.
        RefusedStart{"bad interval", "0", "30", "40", "1", "on", settings::START_NUMBER_ERROR}),
    [](const auto& test_case) {
      // Google Test wants names of letters, digits and underscores, so "equal times" becomes
      // "equal_times".
      std::string name = test_case.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(RunPanelTest, BrokenSettingsFileStopsStartWithItsOwnBox) {
  open_run_panel();
  // Drops whatever opening the panel reported, so the count below belongs to the click alone.
  dialogs->errors.clear();
  // Written after the panel has opened, so Start must read the file again to notice it. The text
  // lacks its last ] and }, which makes it invalid JSON.
  write_config("{\"deploy_points\": [[1, 2]");
  panel->start_btn->click();
  drain_events();
  ASSERT_EQ(dialogs->errors.size(), 1U);
  EXPECT_EQ(dialogs->errors[0].title, "Hata");
  EXPECT_NE(dialogs->errors[0].text.find("Bot başlatılmadı."), std::string::npos);
  EXPECT_EQ(buttons(), IDLE);
  EXPECT_EQ(steps->connects_started(), 0);
}

TEST_F(RunPanelTest, AcceptedStartHandsItsValuesToTheRunAndLaterEditsDoNot) {
  // The settings name only okcu among the two troops and say nothing of heroes or spells. The
  // engine must then get okcu alone, an empty hero list as no hero template exists, and ofke, the
  // one spell there is.
  add_template("askerler", "barbar");
  add_template("askerler", "okcu");
  add_template("buyuler", "ofke");
  write_config(R"({"deploy_points": [[100, 200], [300, 400]], "selected_troops": ["okcu"]})");
  open_run_panel();
  // Keeps the worker inside its connection, which leaves time to edit a field after Start but
  // before the engine is built.
  steps->hold_connect(true);
  panel->serial->setText(QStringLiteral("  127.0.0.1:6000 "));
  panel->gold->setText(QStringLiteral("1,000,000"));
  panel->elixir->setText(QStringLiteral(" 900000 "));
  // A negative threshold is a valid number and reaches the engine unchanged.
  panel->dark->setText(QStringLiteral("-5"));
  panel->min_time->setText(QStringLiteral("10"));
  panel->max_time->setText(QStringLiteral("12"));
  panel->repeat->setText(QStringLiteral("2"));
  panel->wall_upgrade_enabled_var->setChecked(true);
  // An empty interval is not refused as "on" is; it becomes 10 in the built settings.
  panel->wall_upgrade_interval->setText(QString());

  panel->start_btn->click();
  EXPECT_EQ(buttons(), RUNNING);
  ASSERT_NE(panel->stats_job, nullptr);
  EXPECT_TRUE(panel->stats_job->isActive());
  EXPECT_EQ(panel->stats_job->interval(), 2000);
  // The edit below proves something only once the worker has reached the held connection.
  ASSERT_TRUE(process_until([&] { return steps->connects_started() == 1; }));
  panel->gold->setText(QStringLiteral("5"));  // too late for this run
  steps->hold_connect(false);
  ASSERT_TRUE(process_until([&] { return steps->engines_built() == 1; }));

  EXPECT_EQ(steps->connect_serials(), std::vector<std::string>{"127.0.0.1:6000"});
  const EngineSettings s = steps->built_settings().at(0);
  EXPECT_EQ(s.gold_threshold, 1'000'000);
  EXPECT_EQ(s.elixir_threshold, 900'000);
  EXPECT_EQ(s.dark_threshold, -5);
  EXPECT_EQ(s.min_battle_time, 10);
  EXPECT_EQ(s.max_battle_time, 12);
  EXPECT_EQ(s.repeat_count, 2);
  EXPECT_TRUE(s.wall_upgrade_enabled);
  EXPECT_EQ(s.wall_upgrade_interval, 10);
  ASSERT_TRUE(s.deploy_points);
  EXPECT_EQ(*s.deploy_points, (std::vector<cv::Point>{{100, 200}, {300, 400}}));
  EXPECT_EQ(s.selected_troops, std::vector<std::string>{"okcu"});
  // The list must be present and empty, which differs from an optional without a value.
  ASSERT_TRUE(s.selected_heroes);
  EXPECT_TRUE(s.selected_heroes->empty());
  EXPECT_EQ(s.selected_spells, std::vector<std::string>{"ofke"});
}

TEST_F(RunPanelTest, WholeRunEndsWithItsLinesTheButtonsResetAndTheEngineKept) {
  ASSERT_TRUE(open_after_a_whole_run(2));
  // The threads are over by now, but the button reset they queued runs only when events are
  // processed.
  drain_events();
  EXPECT_EQ(buttons(), IDLE);
  EXPECT_TRUE(log_has("✅ 2 savaş tamamlandı! Bot duruyor..."));
  EXPECT_FALSE(log_has("❌"));

  ASSERT_NE(panel->bot.load(), nullptr);
  steps->clock->advance(741.6);  // 12.36 minutes since the engine was built
  panel->update_stats_loop();
  // Two battles of 1,234,567 gold give 2,469,134, and 741.6 / 60 = 12.36 minutes is shown as 12.4.
  EXPECT_EQ(stats_text(),
            "Savaş: 2   |   Süre: 12.4 dk   |   Ganimet: 2,469,134 altın / 4,000 iksir / 60 "
            "karanlık");
  // The refresh goes on after the run has ended.
  EXPECT_TRUE(panel->stats_job->isActive());
}

TEST_F(RunPanelTest, StatsRefreshBeforeAnyEngineKeepsTheFirstTextAndKeepsGoing) {
  open_run_panel();
  const std::string first = stats_text();
  panel->update_stats_loop();
  EXPECT_EQ(stats_text(), first);
  ASSERT_NE(panel->stats_job, nullptr);
  QTimer* const timer = panel->stats_job;
  // The timer's own firing runs the refresh, which arms the same timer again.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
  // The same pointer means the refresh reuses one timer, so repeated refreshes do not pile up
  // further timers.
  EXPECT_EQ(panel->stats_job, timer);
  EXPECT_TRUE(timer->isActive());
}

TEST_F(RunPanelTest, StopWhileConnectingReachesThatRunWhichBuildsNoEngine) {
  // Leaves plenty of battles to play, so a run that missed the stop would show up in the counts
  // below.
  steps->allow_battles(100);
  ASSERT_TRUE(start_held_while_connecting());

  panel->stop_btn->click();
  // The buttons reset at the click, while the worker is still held in its connection.
  EXPECT_EQ(buttons(), IDLE);
  steps->hold_connect(false);
  ASSERT_TRUE(threads_done());
  drain_events();

  // The stop was noted during the connection and takes effect when that returns, before an engine
  // is built or published.
  EXPECT_EQ(steps->engines_built(), 0);
  EXPECT_EQ(steps->runs_started(), 0);
  EXPECT_EQ(panel->bot.load(), nullptr);
  EXPECT_EQ(buttons(), IDLE);
}

TEST_F(RunPanelTest, StopAfterTheEngineIsPublishedButBeforeItsLoopStartsEndsTheRunAtOnce) {
  // The run loop raises its own flag when it starts, so a plain stop() just before that is
  // lost; the run's ticket clears the flag again at the loop's first line.
  open_run_panel();
  auto ticket = std::make_shared<RunTicket>(1);
  // Declared before the engine, so it outlives the callback that refers to it.
  std::vector<std::string> lines;
  const LogCallback collect = [&lines](std::string_view line) { lines.emplace_back(line); };
  // The engine logs through the guarded callback, which gives the ticket its chance to act when
  // the loop writes its first line.
  std::shared_ptr<RavelinAdb> engine = steps->build_engine(
      EngineSettings{}, RunTicket::guard(ticket, collect), steps->connect(DEVICE_SERIAL, collect));
  EngineSlot slot;
  ASSERT_TRUE(ticket->publish(engine, slot));
  EXPECT_EQ(slot.load(), engine);
  // Both calls are needed for the case: the loop's start overwrites what stop() set, while the
  // cancelled ticket stays cancelled.
  engine->stop();
  ticket->cancel();

  // With 100 battles allowed, a count of zero can only come from the stop.
  steps->allow_battles(100);
  steps->run_engine(*engine);  // would never end if the stop were lost (no battle limit)
  EXPECT_EQ(engine->battle_count, 0);
  // The loop still ran through to its closing total, so it ended in the normal way.
  EXPECT_EQ(lines.back(), "📊 Toplam savaş: 0");

  // A cancelled ticket no longer publishes: the slot keeps what it held.
  EngineSlot other;
  EXPECT_FALSE(ticket->publish(engine, other));
  EXPECT_EQ(other.load(), nullptr);
}

TEST_F(RunPanelTest, AnOldRunEndingDuringANewOneLeavesTheButtonsAlone) {
  open_run_panel();
  panel->repeat->setText(QStringLiteral("0"));
  panel->start_btn->click();
  ASSERT_TRUE(process_until([&] { return steps->runs_started() == 1; }));
  std::shared_ptr<RavelinAdb> first = panel->bot.load();
  ASSERT_NE(first, nullptr);

  // The second run waits in its connection; the first one is still finishing its battle.
  steps->hold_connect(true);
  panel->stop_btn->click();
  panel->start_btn->click();
  EXPECT_EQ(buttons(), RUNNING);
  // The engine's run returning is not the end of its thread, which may still queue its resets.
  // Waiting until one thread is left, the held second run, ensures the drain below delivers
  // everything the first run sent.
  ASSERT_TRUE(process_until([&] { return steps->runs_ended() == 1; }));
  ASSERT_TRUE(process_until([] { return background_threads_alive() == 1; }));
  drain_events();
  EXPECT_EQ(buttons(), RUNNING) << "the first run's resets reached the second run";

  // The second run's own end does reset them.
  steps->fail_connect("ADB yok");
  // The failure is set before the release, or the worker could get through the connection first.
  steps->hold_connect(false);
  ASSERT_TRUE(threads_done());
  drain_events();
  EXPECT_EQ(buttons(), IDLE);
  EXPECT_TRUE(log_has("❌ Bağlantı kurulamadı: ADB yok"));
  // A failed connection leaves the previous engine in place.
  EXPECT_EQ(panel->bot.load(), first);
}

TEST_F(RunPanelTest, FailedSecondStartKeepsTheFirstEngineForStatsAndActions) {
  ASSERT_TRUE(open_after_a_whole_run(1));
  std::shared_ptr<RavelinAdb> first = panel->bot.load();

  steps->fail_connect("BlueStacks/ADB belirlenen sürede hazır olmadı.");
  panel->start_btn->click();
  ASSERT_TRUE(
      wait_for_log("❌ Bağlantı kurulamadı: BlueStacks/ADB belirlenen sürede hazır olmadı."));
  ASSERT_TRUE(threads_done());
  drain_events();
  EXPECT_EQ(buttons(), IDLE);
  EXPECT_EQ(panel->bot.load(), first);
  panel->update_stats_loop();
  // Searching backwards from position 0 tests for a prefix, so the rest of the loot is left out.
  // One battle and its gold show that the figures still come from the first engine.
  EXPECT_EQ(stats_text().rfind("Savaş: 1   |   Süre: 0.0 dk   |   Ganimet: 1,234,567 altın", 0), 0U)
      << stats_text();

  // Try-now runs through that engine: its wall upgrade begins (and finds no home screen).
  panel->try_wall_upgrade_btn->click();
  ASSERT_TRUE(wait_for_log("🧱 Duvar yükseltme kontrolü başlıyor..."));
  ASSERT_TRUE(threads_done());
}

TEST_F(RunPanelTest, ErrorOutOfTheRunIsTheConnectionLineAndTheNewEngineStays) {
  open_run_panel();
  steps->fail_run("emülatör başlatılamadı");
  panel->start_btn->click();
  ASSERT_TRUE(threads_done());
  drain_events();
  // The newline in the searched text pins the end of the line: nothing may follow the message.
  EXPECT_TRUE(log_has("❌ Bağlantı kurulamadı: emülatör başlatılamadı\n")) << log_text();
  EXPECT_FALSE(log_has("🛑 Bot durduruldu.")) << "the error left run before its end lines";
  EXPECT_EQ(buttons(), IDLE);
  // The engine is published before its run begins, so an error from the run leaves it in the slot.
  EXPECT_NE(panel->bot.load(), nullptr);
}

TEST_F(RunPanelTest, TryNowWithoutAnEngineOnlyWarns) {
  open_run_panel();
  panel->try_wall_upgrade_btn->click();
  EXPECT_EQ(background_threads_alive(), 0);
  ASSERT_TRUE(wait_for_log("⚠️ Önce botu başlatmalısın (ana ekranda olman gerekiyor)."));
  EXPECT_EQ(steps->connects_started(), 0);
}

// One press of the restart button without an engine. The player's state, the serial field and the
// pidof answer go in; the exact log, the serial connected to and whether the game was launched are
// expected back.
struct PanelRestart {
  const char* what;
  bool player_running;
  std::string serial_field;
  std::string game_pid;  // the answer to pidof
  std::vector<std::string> lines;
  std::string serial_used;
  bool game_launched;
};

class PanelRestartTest : public RunPanelTest, public ::testing::WithParamInterface<PanelRestart> {};

TEST_P(PanelRestartTest, LaunchesThePlayerConnectsAndSeesToTheGame) {
  const PanelRestart& c = GetParam();
  steps->set_player(c.player_running);
  // An empty answer means the game is closed and must be launched; a process number means it is
  // already open.
  steps->device->set_shell_output(DEVICE_SERIAL, "pidof com.supercell.clashofclans", c.game_pid);
  open_run_panel();
  panel->serial->setText(QString::fromStdString(c.serial_field));

  panel->restart_bluestacks_btn->click();
  ASSERT_TRUE(threads_done());
  drain_events();

  std::string expected;
  for (const std::string& line : c.lines) expected += line + "\n";
  // Compares the whole log, so an extra, missing or reordered line fails too.
  EXPECT_EQ(log_text(), expected);
  EXPECT_EQ(steps->player_launches(), 1);  // issued even when the player runs
  EXPECT_EQ(steps->connect_serials(), std::vector<std::string>{c.serial_used});
  const std::vector<std::string> shell = steps->device->shell_commands();
  const bool launched =
      std::find(shell.begin(), shell.end(),
                "monkey -p com.supercell.clashofclans -c android.intent.category.LAUNCHER 1") !=
      shell.end();
  EXPECT_EQ(launched, c.game_launched);
  EXPECT_EQ(panel->bot.load(), nullptr) << "the restart's bridge is not a run";
}

INSTANTIATE_TEST_SUITE_P(
    WithoutEngine, PanelRestartTest,
    ::testing::Values(
        PanelRestart{"player_running_game_closed",
                     true,
                     "  ",
                     "",
                     {"ℹ️ BlueStacks zaten çalışıyor, kapatılıp yeniden açılıyor...",
                      "♻️ Clash of Clans açılıyor...",
                      "✅ Clash of Clans başlatma komutu gönderildi."},
                     "127.0.0.1:5555",
                     true},
        PanelRestart{"player_closed_game_open",
                     false,
                     " 127.0.0.1:5565",
                     "4242\n",
                     {"♻️ BlueStacks başlatılıyor...", "✅ Clash of Clans zaten açık."},
                     "127.0.0.1:5565",
                     false}),
    [](const auto& test_case) { return std::string(test_case.param.what); });

TEST_F(RunPanelTest, RestartFailureIsOneLine) {
  steps->set_player(false, "HD-Player.exe bulunamadı");
  open_run_panel();
  panel->restart_bluestacks_btn->click();
  ASSERT_TRUE(threads_done());
  drain_events();
  EXPECT_EQ(log_text(),
            "♻️ BlueStacks başlatılıyor...\n"
            "❌ Yeniden başlatma hatası: HD-Player.exe bulunamadı\n");
  // The failed player launch ends the sequence before any connection is tried.
  EXPECT_EQ(steps->connects_started(), 0);
}

TEST_F(RunPanelTest, RestartWithAnEngineRunsTheEnginesOwnRestart) {
  // A finished run leaves its engine in the panel, which is what sends the button down the
  // engine's own path.
  ASSERT_TRUE(open_after_a_whole_run(1));

  panel->restart_bluestacks_btn->click();
  ASSERT_TRUE(threads_done());
  drain_events();
  EXPECT_TRUE(
      log_has("🔁 Manuel BlueStacks yeniden başlatma tetiklendi...\n"
              "ℹ️ BlueStacks çalışıyor görünüyor ama ADB yanıt vermiyor, biraz "
              "bekleniyor...\n"))
      << log_text();
  EXPECT_FALSE(log_has("ℹ️ BlueStacks zaten çalışıyor"));
  // Without an engine the same click launches the player once; here it must not.
  EXPECT_EQ(steps->player_launches(), 0);
}

TEST_F(RunPanelTest, WorkerEndingAfterTheWindowIsGoneTouchesNothing) {
  ASSERT_TRUE(start_held_while_connecting());
  // Destroys the panel while its worker is still held in the connection.
  panel.reset();

  // A failure makes the worker report a line and reset the buttons, both meant for a panel that no
  // longer exists. The test passes by getting through the drain without a crash.
  steps->fail_connect("geç kalan hata");
  steps->hold_connect(false);
  ASSERT_TRUE(threads_done());
  drain_events();  // nothing queued may run against the gone window
}

}  // namespace
}  // namespace ravelin::gui::testing
