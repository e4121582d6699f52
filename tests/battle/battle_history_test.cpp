// The battle history from a scripted run: three counted battles (skipped opponents, one whose
// last end screen never showed, a wall upgrade after the second) through the run loop, the
// engine's records written by the history, byte for byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui_adb/run_control/battle_history.h"
#include "platform/local_time.h"
#include "tests/battle/battle_fixture.h"
#include "tests/runloop/wall_game.h"

namespace ravelin::testing {
namespace {

const Loot RICHER{750000, 10000, 1500};
const Loot GOLDEN{520000, 0, 0};

class BattleHistoryRunTest : public BattleTest {
 protected:
  BattleHistoryRunTest() {
    // Its templates first: the battle game's own "saldir_ana" replaces the village's.
    walls = std::make_shared<WallGame>(wall_device, SERIAL, program.path() / "images_adb");
    wall_device->add_device(SERIAL, {1600, 900});
    game = std::make_shared<FakeGame>(device, SERIAL, clock, program.path() / "images_adb");
    walls->gold_ok = [](int selected, int) { return selected < 4; };
  }

  // The opponents of the next battle, from the one the game shows now on.
  void next_opponents(std::vector<Loot> loot) {
    game->opponents.resize(game->opponent_index());
    game->opponents.insert(game->opponents.end(), loot.begin(), loot.end());
  }

  std::shared_ptr<FakeAdbState> wall_device = std::make_shared<FakeAdbState>();
  std::shared_ptr<WallGame> walls;
  std::unique_ptr<AdbBridge> wall_bridge_;
};

TEST_F(BattleHistoryRunTest, ThreeBattlesBecomeTheirRowsExactly) {
  TempFolder logs;
  auto history = std::make_shared<run_control::BattleHistory>(
      logs / "battles.csv", [](double wall) { return platform::civil_time(wall, 180); });
  std::vector<BattleRecord> records;
  EngineSettings settings = settings_with({"barbar"});
  settings.gold_threshold = 500000;
  settings.repeat_count = 3;
  settings.wall_upgrade_enabled = true;
  settings.wall_upgrade_interval = 2;
  EngineDeps d = deps();
  d.battle_record =
      [&, log = run_control::battle_callback(history, log_.callback())](const BattleRecord& r) {
        records.push_back(r);
        log(r);
      };
  engine = std::make_unique<RavelinAdb>(settings, log_.callback(), make_bridge(), d);

  RunLoopSteps steps;
  steps.attack_cycle = [&] {
    switch (engine->battle_count.load()) {
      case 0:  // two opponents passed over
        game->add_unit(troop("barbar", 2));
        next_opponents({POOR, POOR, RICH});
        engine->min_battle_time = engine->max_battle_time = 20;
        break;
      case 1:  // one passed over; the way home never shows, the next cycle walks it
        next_opponents({POOR, RICHER});
        engine->min_battle_time = engine->max_battle_time = 35;
        game->hidden_captures["eve_don"] = 8;
        break;
      default:
        game->add_unit(troop("barbar", 1));
        next_opponents({GOLDEN});
        engine->min_battle_time = engine->max_battle_time = 0;
    }
    return engine->attack_cycle();
  };
  steps.upgrade_walls = [&] {
    // The village's dialog is on another device; the engine's bridge goes there and back.
    walls->screen = WallScreen::dialog;
    std::swap(engine->bridge, wall_bridge_);
    engine->upgrade_walls();
    std::swap(engine->bridge, wall_bridge_);
  };
  steps.reconnect = [] { return true; };
  steps.restart_emulator = [] { return true; };
  wall_bridge_ = std::make_unique<AdbBridge>(std::make_unique<FakeAdbClient>(wall_device), SERIAL,
                                             BridgeDeps{clock, std::make_shared<NoJitter>()});

  engine->run_with(steps);

  ASSERT_EQ(engine->battle_count, 3);
  EXPECT_TRUE(walls->confirmed());
  EXPECT_EQ(count_lines("🧱 Ekleme durdu, toplam 3 duvar seçili."), 1U);
  // Each row's deployment seconds are those of the deployment's own line.
  std::vector<std::string> deploy_lines;
  for (const std::string& line : logged())
    if (line.starts_with("⏱️ Asker dağıtımı ")) deploy_lines.push_back(line);
  ASSERT_EQ(records.size(), 3U);
  ASSERT_EQ(deploy_lines.size(), 3U);
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(deploy_lines[i], fmt::format("⏱️ Asker dağıtımı {:.1f} saniye sürdü.",
                                           records[i].deploy_seconds));
  EXPECT_EQ(read_file(logs / "battles.csv"),
            "start_time,battle,skipped,gold,elixir,dark,deploy_seconds,battle_seconds,"
            "end_screens_found,walls_added\r\n"
            "2027-01-15T11:00:00+03:00,1,2,600000,200000,3000,0.1,20,yes,0\r\n"
            "2027-01-15T11:00:31+03:00,2,1,750000,10000,1500,0.3,35,no,3\r\n"
            "2027-01-15T11:01:24+03:00,3,0,520000,0,0,0.1,0,yes,0\r\n");
}

}  // namespace
}  // namespace ravelin::testing
