// ravelin-headless as a user runs it: exit statuses, Ctrl-C while it connects and while it
// plays, and the setup check against a simulated device through a real adb server.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_adb/run_control/battle_report.h"
#include "gui_adb/run_control/headless_run.h"
#include "tests/headless/game_on_devsim.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {
namespace {

using namespace std::chrono_literals;

// Given both to the simulated game and to the program's --time-scale. The two must stay equal, or
// battle times measured by the bot would no longer fit the game's.
constexpr double SPEED = 20;

// No emulator to find and a launcher that starts nothing: the connection waits its full
// three minutes unless it is stopped.
const std::map<std::string, std::string> NO_EMULATOR = {
    {"RAVELIN_EMULATOR_EXE", "/bin/true"},
    {"RAVELIN_EMULATOR_ARGS", ""},
    {"RAVELIN_EMULATOR_PROCESS", "ravelin-no-such-emulator"},
};

// Keeps two folders apart: program_ holds what the child reads and writes as its own data, output_
// its captured output, so the capture never turns up among the files under test.
class HeadlessProcessTest : public ::testing::Test {
 protected:
  // Callers pass only the options; the executable is put in front here. Each start in a test
  // writes to the same out.txt, so finish with one child's output before starting the next.
  std::unique_ptr<ChildProcess> start(std::vector<std::string> args,
                                      const std::map<std::string, std::string>& env = NO_EMULATOR) {
    args.insert(args.begin(), RAVELIN_HEADLESS_PATH);
    return std::make_unique<ChildProcess>(args, output_.path() / "out.txt",
                                          ChildOptions().with_env(env));
  }
  // Replaces any earlier settings. The temporary stream is closed at the end of the statement, so
  // the file is complete before a child can be started.
  void write_config(const std::string& text) {
    std::ofstream(program_.path() / "config_adb.json") << text;
  }
  std::string folder() const { return program_.path().string(); }

  TempFolder program_;
  TempFolder output_;
};

TEST_F(HeadlessProcessTest, UsageErrorsAndHelp) {
  auto bad = start({"--battles", "many"});
  // Status 2 is for a bad command line; a bad settings file gives 1, as the next test shows.
  EXPECT_EQ(bad->wait(20s), 2);
  EXPECT_TRUE(bad->printed("ravelin-headless: --battles needs a whole number"))
      << bad->output_text();
  EXPECT_TRUE(bad->printed("usage: ravelin-headless")) << bad->output_text();

  auto help = start({"--help"});
  EXPECT_EQ(help->wait(20s), 0);
  EXPECT_TRUE(help->printed("usage: ravelin-headless [--folder DIR] [--battles N] [--check]"));
}

TEST_F(HeadlessProcessTest, ASettingsErrorExitsWithOne) {
  // Valid JSON with a text where a number belongs, so the error concerns the value and can name
  // its section. The single output line shows that the program gives up before it tries to
  // connect.
  write_config(R"({"thresholds": {"gold": "çok", "elixir": 1, "dark": 1}})");
  auto run = start({"--folder", folder(), "--server", "127.0.0.1:1"});
  EXPECT_EQ(run->wait(20s), 1);
  const std::vector<std::string> lines = run->lines();
  ASSERT_EQ(lines.size(), 1U) << run->output_text();
  EXPECT_EQ(lines[0].rfind("❌ Hata: ", 0), 0U) << lines[0];
  EXPECT_NE(lines[0].find("thresholds"), std::string::npos) << lines[0];
}

TEST_F(HeadlessProcessTest, CtrlCWhileWaitingForTheEmulatorEndsAtOnce) {
  auto run = start({"--folder", folder(), "--server", "127.0.0.1:1"});
  // The signal must not be sent earlier: this line shows that the program has reached the wait for
  // the emulator, which is the wait to be interrupted.
  ASSERT_TRUE(run->wait_for_line("♻️ BlueStacks kapalı, başlatılıyor...", 20s))
      << run->output_text();
  const auto sent = std::chrono::steady_clock::now();
  run->signal(SIGINT);
  // Status 1, because no connection was ever made. The limit is wider than the 5 s checked below,
  // so a slowish stop fails on its measured time instead of on a killed child.
  EXPECT_EQ(run->wait(10s), 1) << run->output_text();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
  EXPECT_TRUE(run->printed(run_control::STOP_REQUESTED_LINE)) << run->output_text();
  EXPECT_EQ(run->lines().back(), "❌ Bağlantı kurulamadı: durduruldu") << run->output_text();
}

TEST_F(HeadlessProcessTest, CheckWithNothingSetUpFailsAndSaysTheRemedy) {
  auto check = start({"--check", "--folder", folder(), "--server", "127.0.0.1:1"});
  EXPECT_EQ(check->wait(60s), 1);
  const std::vector<std::string> lines = check->lines();
  ASSERT_GE(lines.size(), 3U) << check->output_text();
  EXPECT_EQ(lines[0].rfind("❌ ADB sunucusu yanıt vermiyor (127.0.0.1:1): ", 0), 0U) << lines[0];
  for (const std::string& line : lines) {
    // Fatal, so that the first line without a mark ends the test. Failed lines must also carry the
    // dash that sets off the remedy.
    ASSERT_TRUE(line.rfind("✅ ", 0) == 0 || line.rfind("❌ ", 0) == 0) << line;
    if (line.rfind("❌ ", 0) == 0) {
      EXPECT_NE(line.find(" — "), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(check->printed("❌ Şablon eksik: ")) << check->output_text();
  EXPECT_TRUE(check->printed("❌ Hiç birim kartı yok")) << check->output_text();
}

// A simulated device with the game open, its templates exported into the program folder.
class HeadlessOnDevsimTest : public HeadlessProcessTest {
 protected:
  void SetUp() override {
    // The game has to exist before the settings are written, because they name its serial. Its
    // constructor also puts the templates into the same program folder.
    game_ = std::make_unique<GameOnDevsim>(RAVELIN_DEVSIM_PATH, SPEED, folder());
    write_config(nlohmann::json{
        {"serial", devsim().serial()},
        {"thresholds", {{"gold", 0}, {"elixir", 0}, {"dark", 0}}},
        {"battle_time", {{"min", 5}, {"max", 6}}},
        {"repeat",
         0}}.dump());
  }
  std::string server() const { return game_->server_address(); }
  DevsimProcess& devsim() { return game_->devsim(); }

  // As a member of the derived class it is destroyed before the base's folders, so the device and
  // its server are gone before the program folder is removed.
  std::unique_ptr<GameOnDevsim> game_;
};

TEST_F(HeadlessOnDevsimTest, CheckPassesOnAGoodSetup) {
  auto check = start({"--check", "--folder", folder(), "--server", server()});
  EXPECT_EQ(check->wait(60s), 0) << check->output_text();
  const std::vector<std::string> lines = check->lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("✅ ", 0), 0U) << line;
  // 1600x900 is the default display size of GameOnDevsim, which this fixture leaves unchanged.
  EXPECT_EQ(lines[1], "✅ Cihaz bulundu: " + devsim().serial() + ", ekran 1600x900");
  EXPECT_TRUE(check->printed("✅ Oyun çalışıyor")) << check->output_text();
  EXPECT_TRUE(check->printed("✅ Dokunma yolu: input tap (")) << check->output_text();
  // The check only looks: the tap path probe's one tap lands outside the display.
  for (const nlohmann::json& tap : devsim().events("tap")) {
    const int x = tap.at("x").get<int>(), y = tap.at("y").get<int>();
    // On this display a touch counts as real for x from 0 to 1599 and y from 0 to 899; one
    // coordinate outside is enough to miss.
    EXPECT_TRUE(x < 0 || y < 0 || x >= 1600 || y >= 900) << tap.dump();
  }
  EXPECT_TRUE(devsim().events("launch").empty());
}

TEST_F(HeadlessOnDevsimTest, CtrlCDuringARunEndsItWithTheStatsLine) {
  auto run =
      start({"--folder", folder(), "--server", server(), "--time-scale", std::to_string(SPEED)});
  // Waiting for a finished battle guarantees that the statistics have at least one to report.
  ASSERT_TRUE(run->wait_for_line("✅ Savaş #1 tamamlandı!", 120s)) << run->output_text();
  // SIGTERM is expected to stop the run the same way SIGINT does. The run had connected by then,
  // so the status is 0 and not 1.
  run->signal(SIGTERM);
  EXPECT_EQ(run->wait(60s), 0) << run->output_text();
  EXPECT_TRUE(run->printed("⏹ Durdurma sinyali gönderildi...")) << run->output_text();
  EXPECT_TRUE(run->printed("🛑 Bot durduruldu.")) << run->output_text();
  const nlohmann::json stats = nlohmann::json::parse(run->lines().back());
  const auto battles = stats.at("battles").get<std::int64_t>();
  EXPECT_GE(battles, 1);
  EXPECT_EQ(static_cast<std::size_t>(battles), devsim().events("battle_ended").size());
  // Summed over battles begun, not ended: one cut short by the signal is expected in total_gold
  // although it is missing from the battle count.
  std::int64_t gold = 0;
  for (const nlohmann::json& b : devsim().events("battle_begun"))
    gold += b.at("loot").at("gold").get<std::int64_t>();
  EXPECT_EQ(stats.at("total_gold").get<std::int64_t>(), gold);
}

// The day's log files in the order they were written, each line without its time.
std::vector<std::string> logged_lines(const std::filesystem::path& logs) {
  std::vector<std::pair<std::pair<std::string, int>, std::filesystem::path>> files;
  // Names that do not fit are passed over, which matters because battles.csv lies in the same
  // folder. The optional number becomes an integer, 0 when absent, so part 10 sorts after part 2
  // and the unnumbered file comes first.
  const std::regex name(R"(ravelin-(\d{4}-\d{2}-\d{2})(?:\.(\d+))?\.log)");
  for (const auto& entry : std::filesystem::directory_iterator(logs)) {
    std::smatch m;
    const std::string file = entry.path().filename().string();
    if (std::regex_match(file, m, name))
      files.push_back({{m[1], m[2].matched ? std::stoi(m[2]) : 0}, entry.path()});
  }
  // Dates written year first sort correctly as text, and the number decides between files of one
  // day. The directory iterator itself promises no order.
  std::sort(files.begin(), files.end());
  const std::regex stamp(R"(\d{2}:\d{2}:\d{2} )");
  std::vector<std::string> lines;
  for (const auto& [key, path] : files) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      // The stamp is nine characters, "hh:mm:ss" and a blank. A fatal assertion cannot be used
      // here, since GoogleTest allows those only in functions returning void.
      EXPECT_TRUE(
          std::regex_search(line.substr(0, 9), stamp, std::regex_constants::match_continuous))
          << line;
      lines.push_back(line.substr(9));
    }
  }
  return lines;
}

TEST_F(HeadlessOnDevsimTest, ItsLogFileIsItsOutputAndItsHistoryIsTheGamesRecord) {
  // Overrides the settings from SetUp. With a repeat of 3 the run ends by itself, so no signal is
  // sent and status 0 means that it completed.
  write_config(nlohmann::json{
      {"serial", devsim().serial()},
      {"thresholds", {{"gold", 300000}, {"elixir", 300000}, {"dark", 0}}},
      {"battle_time", {{"min", 5}, {"max", 6}}},
      {"repeat", 3},
      {"wall_upgrade_enabled", true},
      {"wall_upgrade_interval",
       2}}.dump());
  auto run =
      start({"--folder", folder(), "--server", server(), "--time-scale", std::to_string(SPEED)});
  ASSERT_EQ(run->wait(240s), 0) << run->output_text();
  const auto logs = program_.path() / "logs";
  EXPECT_EQ(logged_lines(logs), run->lines());

  const std::vector<run_control::HistoryRow> rows =
      run_control::read_battle_history(logs / "battles.csv");
  // The game's record, battle by battle: the opponents passed over before it, the loot of the
  // one attacked, and the walls the bot added to an upgrade paid for before the next (the
  // dialog's own first wall is the game's, not an addition).
  struct GameBattle {
    int skipped = 0;
    nlohmann::json loot;
    int walls = 0;
  };
  std::vector<GameBattle> game;
  int skipped = 0;
  int selected_by_taps = 0;
  // Replays the events in the order they happened; the counters carry state from one event to the
  // next, so the order of the checks inside matters too.
  for (const nlohmann::json& e : devsim().events()) {
    const std::string type = e.at("type").get<std::string>();
    if (type == "opponent_skipped") ++skipped;
    // Hands the count to the new battle and restarts it: two skipped opponents before this event
    // give skipped = 2, and the next battle counts from 0.
    if (type == "battle_begun") game.push_back({std::exchange(skipped, 0), e.at("loot"), 0});
    if (type == "wall_added") ++selected_by_taps;
    if (type == "wall_removed") --selected_by_taps;
    // Credits the net selection to the latest battle: two walls added, one removed and then a
    // payment gives 1. A payment before the first battle has no row to belong to and is left out.
    if (type == "walls_paid" && !game.empty()) game.back().walls += selected_by_taps;
    // Has to come after the credit above, which would otherwise add 0. A battle starting also
    // clears the count, so a selection that was never paid for does not leak into a later upgrade.
    if (type == "walls_paid" || type == "battle_begun") selected_by_taps = 0;
  }
  ASSERT_EQ(rows.size(), 3U) << run->output_text();
  // Fatal, because the loop indexes both vectors by the same number.
  ASSERT_EQ(game.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("battle " + std::to_string(i + 1));
    EXPECT_EQ(rows[i].battle, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(rows[i].skipped, game[i].skipped);
    EXPECT_EQ(rows[i].loot.gold, game[i].loot.at("gold").get<std::int64_t>());
    EXPECT_EQ(rows[i].loot.elixir, game[i].loot.at("elixir").get<std::int64_t>());
    EXPECT_EQ(rows[i].loot.dark, game[i].loot.at("dark").get<std::int64_t>());
    EXPECT_EQ(rows[i].walls_added, game[i].walls);
    EXPECT_TRUE(rows[i].end_screens_found);
    // The bounds are the configured battle_time of 5 to 6 s on the sped-up clock, roughly 0.25 to
    // 0.3 s of real time.
    EXPECT_GE(rows[i].battle_seconds, 5);
    EXPECT_LE(rows[i].battle_seconds, 6);
  }
  // What --report makes of it, for the record.
  std::cout << run_control::report_text(run_control::make_battle_report(rows));
}

}  // namespace
}  // namespace ravelin::testing
