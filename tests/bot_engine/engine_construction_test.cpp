/*
 * Checks what constructing the engine does by itself: creating the template folder, logging,
 * copying settings, building the unit list and rejecting bad input. Engines are built from the
 * fixture's bridge, clock and program folder and then inspected without running a cycle. Engines
 * made in one test share the log, so it is cleared before the next one is judged.
 */
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/screen/text.h"
#include "tests/bot_engine/engine_fixture.h"
#include "tests/support/template_files.h"

namespace ravelin {
namespace {

using testing::EngineTest;
using testing::touch;
using Names = std::vector<std::string>;

// Compared as a whole line, so any change to the engine's wording has to be repeated here.
const std::string DEPLOY_POINTS_WARNING =
    "⚠️ 'deploy_points' config_adb.json'da yok, tahmini oranlar kullanılıyor "
    "(adb_capture_tool points deploy_points çalıştır!)";

class Construction : public EngineTest {
 protected:
  // Runs after the base class has set up program and before the test body, so each test starts
  // without the folder. remove_all does not fail when there is nothing to remove.
  Construction() { std::filesystem::remove_all(images_dir()); }
  std::filesystem::path images_dir() const { return program.path() / "images_adb"; }
};

TEST_F(Construction, LogsTheDropPointWarningThenCreatesTheTemplateFolderOnce) {
  auto first = make_engine({});
  EXPECT_TRUE(std::filesystem::is_directory(images_dir()));
  // The order matters too: the warning comes before the folder line.
  EXPECT_EQ(logged(), (Names{DEPLOY_POINTS_WARNING,
                             "📁 '" + path_to_utf8(images_dir()) + "' klasörü oluşturuldu."}));
  // Only the top folder is made.
  EXPECT_FALSE(std::filesystem::exists(images_dir() / "askerler"));

  clear_log();
  auto second = make_engine({});
  EXPECT_EQ(logged(), Names{DEPLOY_POINTS_WARNING});

  clear_log();
  auto quiet = make_engine(quiet_settings());
  EXPECT_EQ(logged(), Names{});
}

TEST_F(Construction, CreatesMissingParentsOfTheTemplateFolder) {
  EngineDeps d = deps();
  // Neither "deeper" nor "install" exists yet, so creating just the last level would fail.
  d.program_folder = program.path() / "deeper" / "install";
  RavelinAdb engine(
      quiet_settings(), [](std::string_view) {}, make_bridge(), d);
  EXPECT_TRUE(std::filesystem::is_directory(d.program_folder / "images_adb"));
}

TEST_F(Construction, AFolderThatCannotBeCreatedIsRaised) {
  EngineDeps d = deps();
  d.program_folder = program.path() / "a_file";
  // A regular file sits where the program folder should be, so nothing can be created beneath it,
  // and the error has to reach the caller.
  touch(d.program_folder, "in the way");
  EXPECT_THROW(RavelinAdb(
                   quiet_settings(), [](std::string_view) {}, make_bridge(), d),
               std::filesystem::filesystem_error);
}

TEST_F(Construction, CopiesTheSettingsAndStartsAtZero) {
  // The display size and the time must be set before make_engine, since the constructor reads
  // both.
  device->add_device(testing::SERIAL, {1280, 720});
  clock->advance(42.5);
  EngineSettings s = quiet_settings();
  s.gold_threshold = 300000;
  // Negative thresholds are stored unchanged, unlike the wall interval, which has a lower limit.
  s.elixir_threshold = -1;
  s.dark_threshold = 2500;
  s.min_battle_time = 60;
  s.max_battle_time = 90;
  s.repeat_count = 7;
  s.wall_upgrade_enabled = true;
  s.wall_upgrade_interval = 4;
  auto engine = make_engine(s);

  EXPECT_EQ(engine->width, 1280);
  EXPECT_EQ(engine->height, 720);
  EXPECT_EQ(engine->gold_threshold, 300000);
  EXPECT_EQ(engine->elixir_threshold, -1);
  EXPECT_EQ(engine->dark_threshold, 2500);
  EXPECT_EQ(engine->min_battle_time, 60);
  EXPECT_EQ(engine->max_battle_time, 90);
  EXPECT_EQ(engine->repeat_count, 7);
  EXPECT_TRUE(engine->wall_upgrade_enabled);
  EXPECT_EQ(engine->wall_upgrade_interval, 4);
  EXPECT_FALSE(engine->running);
  EXPECT_EQ(engine->battle_count, 0);
  EXPECT_EQ(engine->total_gold, 0);
  EXPECT_EQ(engine->total_elixir, 0);
  EXPECT_EQ(engine->total_dark, 0);
  EXPECT_DOUBLE_EQ(engine->start_time, clock->wall());
  // Regions and hero points follow the display size read at construction.
  EXPECT_EQ(engine->hero_deploy_points.at("nokta1"), cv::Point(332, 503));
  EXPECT_DOUBLE_EQ(engine->loot_region_ratio.at("gold").x0, 0.0344);
  EXPECT_DOUBLE_EQ(engine->farkli_birim_region_ratio.y1, 0.34);
}

TEST_F(Construction, AWallIntervalBelowOneIsStoredAsOne) {
  for (std::int64_t given : {-5, 0, 1}) {
    EngineSettings s = quiet_settings();
    s.wall_upgrade_interval = given;
    EXPECT_EQ(make_engine(s)->wall_upgrade_interval, 1) << given;
  }
  EXPECT_EQ(make_engine(quiet_settings())->wall_upgrade_interval, 10);  // the default
}

TEST_F(Construction, AbsentSelectionsTakeTheWholeFolderAndEmptyOnesStayEmpty) {
  const TemplateFolders folders(program.path());
  touch(folders.TROOPS_DIR / "okcu.png");
  touch(folders.TROOPS_DIR / "Dev.png");
  touch(folders.HEROES_DIR / "kral.png");
  touch(folders.HEROES_DIR / "tokmak.png");
  touch(folders.SPELLS_DIR / "simsek.png");

  auto all = make_engine(quiet_settings());
  // Names are the file names without extension. The spell precedes the heroes, and tokmak comes
  // before kral although kral sorts first.
  EXPECT_EQ(all->units, (Names{"Dev", "okcu", "simsek", "tokmak", "kral"}));
  EXPECT_EQ(all->hero_point_key.at("kral"), "nokta1");
  EXPECT_EQ(all->spell_deploy_points.size(), 1U);
  EXPECT_EQ(all->spell_deploy_points.at("simsek").size(), 11U);

  EngineSettings chosen = quiet_settings();
  // An empty list means no troops, so okcu and Dev stay out despite their files. The chosen
  // okcu_kralice and ofke have no template file, and construction accepts them all the same.
  chosen.selected_troops = Names{};
  chosen.selected_heroes = Names{"okcu_kralice"};
  chosen.selected_spells = Names{"ofke", "simsek"};
  auto picked = make_engine(chosen);
  EXPECT_EQ(picked->units, (Names{"ofke", "simsek", "okcu_kralice"}));
  EXPECT_EQ(picked->spell_deploy_points.size(), 2U);
}

TEST_F(Construction, MissingTemplateFoldersMeanNoUnits) {
  // Construction makes only the top folder, so the unit folders are still missing and count as
  // empty. Without heroes the key table stays equal to the static one.
  auto engine = make_engine(quiet_settings());
  EXPECT_EQ(engine->units, Names{});
  EXPECT_TRUE(engine->spell_deploy_points.empty());
  EXPECT_EQ(engine->hero_point_key, RavelinAdb::HERO_POINT_KEY);
}

TEST_F(Construction, GivenDropPointsAreKeptAsTheyAre) {
  EngineSettings s;
  // The second point lies outside the frame and is neither clamped nor dropped.
  s.deploy_points = std::vector<cv::Point>{{100, 200}, {5000, -3}};
  auto engine = make_engine(s);
  EXPECT_EQ(engine->deploy_points, (std::vector<cv::Point>{{100, 200}, {5000, -3}}));

  // Here an empty list acts like an absent one, unlike the unit selections: the twelve defaults
  // are used and the warning is logged.
  s.deploy_points = std::vector<cv::Point>{};
  clear_log();
  auto defaults = make_engine(s);
  EXPECT_EQ(defaults->deploy_points.size(), 12U);
  EXPECT_EQ(defaults->deploy_points.front(), cv::Point(512, 126));
  EXPECT_EQ(logged(), Names{DEPLOY_POINTS_WARNING});
}

TEST_F(Construction, RefusesToStartWithoutALog) {
  // An empty callback is rejected at construction instead of failing at the first logged line.
  EXPECT_THROW(RavelinAdb(quiet_settings(), LogCallback{}, make_bridge(), deps()),
               std::invalid_argument);
}

}  // namespace
}  // namespace ravelin
