// The panel as the user drives it, playing on the simulated game: a whole run of two battles
// with its statistics against the game's own record, Stop in the middle of a battle, and
// "🧪 Şimdi Dene" before any engine exists.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bot_engine_adb/screen/text.h"
#include "tests/gui_e2e/panel_sim_fixture.h"

namespace ravelin::gui::testing {
namespace {

// The order is that of buttons(): Start enabled first, then Stop enabled.
constexpr std::pair<bool, bool> IDLE{true, false};
constexpr std::pair<bool, bool> RUNNING{false, true};

struct LootSum {
  std::int64_t gold = 0, elixir = 0, dark = 0;
};

TEST_F(PanelSimTest, StartPlaysTwoBattlesAndTheStatisticsMatchTheGame) {
  // Must be written before the panel opens, since the next check expects the load message in the
  // log straight away. The final 2 makes the run end by itself after two battles.
  write_settings(10, 11, 2);
  open_panel();
  ASSERT_TRUE(log_has("📂 Ayarlar yüklendi!"));
  const auto began = std::chrono::steady_clock::now();

  panel_->start_btn->click();
  // No events are drained in between, so the buttons have to switch inside the click itself.
  EXPECT_EQ(buttons(), RUNNING);
  ASSERT_TRUE(wait_for_log("📊 Toplam savaş: 2", std::chrono::seconds(300)));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_TRUE(log_has("✅ Savaş #1 tamamlandı!"));
  EXPECT_TRUE(log_has("✅ Savaş #2 tamamlandı!"));
  EXPECT_TRUE(log_has("✅ 2 savaş tamamlandı! Bot duruyor..."));
  EXPECT_FALSE(log_has("❌ Bağlantı kurulamadı"));

  const std::vector<nlohmann::json> begun = devsim_->events("battle_begun");
  const std::vector<nlohmann::json> ended = devsim_->events("battle_ended");
  ASSERT_EQ(begun.size(), 2U);
  EXPECT_EQ(ended.size(), 2U);
  // The expected total comes from the loot recorded when each battle began, independent of
  // anything the panel read off the screen.
  LootSum loot;
  for (const nlohmann::json& battle : begun) {
    loot.gold += battle.at("loot").at("gold").get<std::int64_t>();
    loot.elixir += battle.at("loot").at("elixir").get<std::int64_t>();
    loot.dark += battle.at("loot").at("dark").get<std::int64_t>();
  }

  // The worker's resets, then a refresh of the line (every 2 s) after the last battle.
  ASSERT_TRUE(process_until([] { return background_threads_alive() == 0; }));
  // The worker threads being gone does not mean that the events they queued were handled, so these
  // are processed before the buttons are read.
  drain_events();
  EXPECT_EQ(buttons(), IDLE);
  const std::string expected_loot = "Ganimet: " + with_thousands(loot.gold) + " altın / " +
                                    with_thousands(loot.elixir) + " iksir / " +
                                    with_thousands(loot.dark) + " karanlık";
  ASSERT_TRUE(process_until(
      [&] {
        // The line also holds the elapsed time, which the test cannot predict, so its beginning
        // and its loot part are matched separately.
        const std::string line = stats_text();
        return line.rfind("Savaş: 2   |   Süre: ", 0) == 0 &&
               line.find(expected_loot) != std::string::npos;
      },
      std::chrono::seconds(5)))
      << stats_text() << "\nexpected " << expected_loot;

  std::cout << "[figures] battles " << ended.size() << ", opponents shown "
            << devsim_->events("opponent").size() << ", loot gold " << loot.gold << " elixir "
            << loot.elixir << " dark " << loot.dark << ", line \"" << stats_text() << "\", "
            << seconds << " s\n";
}

TEST_F(PanelSimTest, StopInABattleEndsTheRunWithItsEndLines) {
  // At SPEED 20 a 60 s battle lasts about 3 s of real time, which leaves room for Stop to land
  // inside it.
  write_settings(60, 61, 0);
  open_panel();
  panel_->start_btn->click();
  ASSERT_TRUE(wait_for_log("⚔️ Dağıtım bitti, ", std::chrono::seconds(240)));

  panel_->stop_btn->click();
  // Idle at once, before the worker has ended. The same check is repeated after the threads are
  // gone, so a late reset by the worker cannot leave the buttons wrong.
  EXPECT_EQ(buttons(), IDLE);
  ASSERT_TRUE(wait_for_log("📊 Toplam savaş: 0", std::chrono::seconds(60)));
  const std::string log = log_text();
  const auto stop_line = log.find("⏹ Durdurma sinyali gönderildi...");
  ASSERT_NE(stop_line, std::string::npos);
  // Searching from stop_line makes this a check of order: the end line must come after the stop
  // request.
  EXPECT_NE(log.find("🛑 Bot durduruldu.", stop_line), std::string::npos);
  EXPECT_EQ(log.find("✅ Savaş #1 tamamlandı!"), std::string::npos);
  EXPECT_EQ(devsim_->events("battle_ended").size(), 0U) << "the battle was left, not finished";

  ASSERT_TRUE(process_until([] { return background_threads_alive() == 0; }));
  drain_events();
  EXPECT_EQ(buttons(), IDLE);
}

// No device is needed to see that nothing starts: the real panel with the real run steps.
TEST(PanelTryNowTest, TryNowBeforeAnyStartOnlyWarns) {
  ravelin::testing::TempFolder program;
  PanelDeps deps;
  deps.program_folder = program.path();
  deps.dialogs = std::make_shared<RecordingDialogs>();
  // Set only if the emulator check is called, so a false value at the end proves that the click
  // never got as far as looking for the player.
  bool player_looked_at = false;
  deps.run_environment.emulator.is_running = [&player_looked_at] {
    player_looked_at = true;
    return false;
  };
  deps.run_environment.emulator.start = [] { throw std::runtime_error("no emulator here"); };
  RavelinAdbGUI panel(std::move(deps));
  panel.root->show();
  drain_events();

  panel.try_wall_upgrade_btn->click();
  EXPECT_EQ(background_threads_alive(), 0);
  // Compares the whole log, so an extra line fails the test as surely as a missing warning.
  ASSERT_TRUE(process_until([&] {
    return panel.status_text->toPlainText().toStdString() ==
           "⚠️ Önce botu başlatmalısın (ana ekranda olman gerekiyor).\n";
  }));
  EXPECT_EQ(panel.bot.load(), nullptr);
  EXPECT_TRUE(panel.start_btn->isEnabled());
  EXPECT_FALSE(panel.stop_btn->isEnabled());
  EXPECT_FALSE(player_looked_at);
}

}  // namespace
}  // namespace ravelin::gui::testing
