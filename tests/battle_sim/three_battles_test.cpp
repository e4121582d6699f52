// Three whole attack cycles against the simulated game: skipped and accepted opponents, loot
// totals against the game's own record, every unit on the field, three battles counted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/battle_sim/sim_fixture.h"

namespace ravelin::testing {
namespace {

// The default army of the game: what each battle must put on the field.
constexpr int ARMY_TROOPS = 40 + 30 + 8 + 20 + 3;
constexpr int ARMY_HEROES = 3;
constexpr int ARMY_SPELLS = 3 + 2;

TEST_F(BattleSimTest, ThreeBattlesSkipPoorOpponentsAndCountTheAcceptedLoot) {
  std::unique_ptr<RavelinAdb> bot = make_engine();

  for (int cycle = 1; cycle <= 3; ++cycle) {
    ASSERT_TRUE(bot->attack_cycle()) << "cycle " << cycle;
  }
  EXPECT_EQ(bot->battle_count, 3);

  // The game's record: every opponent shown, the ones attacked, the battles' ends.
  const std::vector<nlohmann::json> shown = devsim_->events("opponent");
  const std::vector<nlohmann::json> begun = devsim_->events("battle_begun");
  const std::vector<nlohmann::json> ended = devsim_->events("battle_ended");
  ASSERT_EQ(begun.size(), 3U);
  ASSERT_EQ(ended.size(), 3U);

  // Every preview was read and every rejected one skipped. A capture during the game's search
  // transition reads as a poor opponent too, so there may be more lines than previews.
  EXPECT_GE(count_lines_starting("🔎 Rakip ganimeti: "), shown.size());
  EXPECT_GE(count_lines_starting("⏭️ Ganimet uygun değil!"), shown.size() - 3);
  EXPECT_EQ(count_lines_starting("✅ Ganimet uygun! (Deneme "), 3U);
  EXPECT_GE(shown.size(), 4U) << "the thresholds should turn some opponents down";
  EXPECT_EQ(devsim_->events("opponent_skipped").size(), shown.size() - 3);

  LootSum accepted;
  for (const nlohmann::json& battle : begun) accepted.add(battle.at("loot"));
  EXPECT_EQ(bot->total_gold, accepted.gold);
  EXPECT_EQ(bot->total_elixir, accepted.elixir);
  EXPECT_EQ(bot->total_dark, accepted.dark);

  for (const nlohmann::json& battle : ended) {
    EXPECT_EQ(battle.at("troops_kept").get<int>(), ARMY_TROOPS) << battle.dump();
    EXPECT_EQ(battle.at("heroes_kept").get<int>(), ARMY_HEROES) << battle.dump();
    EXPECT_EQ(battle.at("spells_kept").get<int>(), ARMY_SPELLS) << battle.dump();
  }
  EXPECT_EQ(devsim_->events("hero_ability").size(), 3U * ARMY_HEROES);
  EXPECT_GE(count_lines_starting("➕ "), 1U) << "lost drops should have been made up";
  EXPECT_EQ(count_lines_starting("✅ Savaş #3 tamamlandı!"), 1U);
}

}  // namespace
}  // namespace ravelin::testing
