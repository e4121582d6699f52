// A battle abandoned midway stays on the game's battle screen; the next run walks its end
// screens home without counting it and then plays its own battles. And the bridge's app stop.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/battle_sim/sim_fixture.h"

namespace ravelin::testing {
namespace {

class HomeReturnSimTest : public BattleSimTest {
 protected:
  // One troop kind keeps the battles short; the first opponent is taken.
  static EngineSettings small_army_settings() {
    EngineSettings s = battle_settings();
    s.gold_threshold = s.elixir_threshold = 0;
    s.selected_troops = std::vector<std::string>{"barbar"};
    s.selected_heroes = std::vector<std::string>{};
    s.selected_spells = std::vector<std::string>{};
    return s;
  }
};

TEST_F(HomeReturnSimTest, RunAfterAnAbandonedBattleComesHomeAndCountsOnlyItsOwnBattles) {
  // An engine that deploys, then gives up before ending the battle, as a cycle does whose link
  // drops during the battle wait.
  RavelinAdb* abandoning_engine = nullptr;
  const LogCallback keep = log_callback();
  RavelinAdb abandoning(
      small_army_settings(),
      [&](std::string_view line) {
        keep(line);
        if (line.starts_with("⚔️ Dağıtım bitti")) abandoning_engine->running = false;
      },
      connect(), engine_deps());
  abandoning_engine = &abandoning;
  abandoning.running = true;
  ASSERT_FALSE(abandoning.attack_cycle());
  ASSERT_EQ(devsim_->events("battle_begun").size(), 1U);
  ASSERT_TRUE(devsim_->events("battle_ended").empty()) << "the battle should still be on";

  EngineSettings settings = small_army_settings();
  settings.repeat_count = 2;
  std::unique_ptr<RavelinAdb> bot = make_engine(settings);
  auto run = std::async(std::launch::async, [&] { bot->run(); });
  // A run that never comes home would go on for ever: stop it, and fail.
  if (run.wait_for(std::chrono::seconds(300)) != std::future_status::ready) {
    bot->stop();
    run.wait();
    FAIL() << "the run did not finish its two battles";
  }

  EXPECT_EQ(bot->battle_count, 2);
  EXPECT_EQ(count_lines_starting("↩️ Ana ekranda değiliz"), 1U);
  EXPECT_EQ(count_lines_starting("✅ Savaş #"), 2U);
  EXPECT_EQ(count_lines_starting("✅ Savaş #3"), 0U);
  EXPECT_EQ(count_lines_starting("♻️ Ana ekran"), 0U);
  EXPECT_TRUE(devsim_->events("force_stop").empty());

  // The game ended three battles: the abandoned one by the walk, then the run's two.
  const std::vector<nlohmann::json> ended = devsim_->events("battle_ended");
  ASSERT_EQ(ended.size(), 3U);
  for (const nlohmann::json& battle : ended) EXPECT_TRUE(battle.at("begun").get<bool>());
  EXPECT_EQ(devsim_->events("battle_begun").size(), 3U);
  EXPECT_EQ(devsim_->events("game_crashed").size(), 0U);

  // The restart's way out: the bridge's stop ends the game's process on the device.
  bot->bridge->stop_app(COC_PACKAGE);
  EXPECT_FALSE(bot->bridge->is_app_running(COC_PACKAGE));
  EXPECT_EQ(devsim_->events("force_stop").size(), 1U);
  EXPECT_EQ(devsim_->events("game_crashed").size(), 1U);
}

}  // namespace
}  // namespace ravelin::testing
