// The game crashing between two cycles: the next cycle's game watch relaunches it and plays.
// And an engine built without a bridge, which connects by itself.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/battle_sim/sim_fixture.h"

namespace ravelin::testing {
namespace {

TEST_F(BattleSimTest, CrashedGameIsBroughtBackAndTheNextCyclePlays) {
  EngineSettings settings = battle_settings();
  settings.gold_threshold = settings.elixir_threshold = 0;  // take the first opponent
  std::unique_ptr<RavelinAdb> bot = make_engine(settings);
  ASSERT_TRUE(bot->attack_cycle());

  ASSERT_EQ(devsim_->control("crash-game"), "ok");
  ASSERT_FALSE(bot->bridge->is_app_running(COC_PACKAGE));

  EXPECT_TRUE(bot->attack_cycle());

  EXPECT_EQ(bot->battle_count, 2);
  EXPECT_EQ(count_lines_starting("♻️ Clash of Clans kapanmış, giriş yapılıyor..."), 1U);
  EXPECT_EQ(count_lines_starting("✅ Clash of Clans açıldı, oturum yükleniyor..."), 1U);
  EXPECT_EQ(devsim_->events("game_crashed").size(), 1U);
  EXPECT_EQ(devsim_->events("battle_ended").size(), 2U);
  EXPECT_GE(devsim_->events("game_loaded").size(), 1U);
}

TEST_F(BattleSimTest, EngineWithoutABridgeConnectsAndPlays) {
  EngineDeps deps = engine_deps();
  const int server_port = server_->port();
  deps.make_bridge = [this, server_port](const std::string& serial) {
    return std::make_unique<AdbBridge>(serial, "127.0.0.1", server_port,
                                       BridgeDeps{clock_, nullptr});
  };
  EngineSettings settings = battle_settings();
  settings.serial = devsim_->serial();
  settings.gold_threshold = settings.elixir_threshold = 0;

  RavelinAdb bot(settings, log_callback(), nullptr, deps);
  bot.running = true;

  EXPECT_EQ(bot.width, 1600);
  EXPECT_TRUE(bot.attack_cycle());
  EXPECT_EQ(bot.battle_count, 1);
}

}  // namespace
}  // namespace ravelin::testing
