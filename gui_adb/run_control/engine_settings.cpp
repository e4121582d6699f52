/*
 * Copies the panel's run settings field by field into the engine's own struct, so a field added to
 * both must also be added here to reach the engine.
 */
#include "gui_adb/run_control/engine_settings.h"

namespace ravelin::run_control {

EngineSettings to_engine_settings(const settings::RunSettings& run) {
  EngineSettings engine;
  engine.gold_threshold = run.gold_threshold;
  engine.elixir_threshold = run.elixir_threshold;
  engine.dark_threshold = run.dark_threshold;
  engine.min_battle_time = run.min_battle_time;
  engine.max_battle_time = run.max_battle_time;
  engine.repeat_count = run.repeat_count;
  // Without drop points the engine's own default stays; a list that is present but empty is still
  // passed on as an empty list.
  if (run.deploy_points) {
    std::vector<cv::Point> points;
    points.reserve(run.deploy_points->size());
    for (const settings::DropPoint& p : *run.deploy_points) points.emplace_back(p.x, p.y);
    engine.deploy_points = std::move(points);
  }
  engine.serial = run.serial;
  engine.selected_troops = run.selected_troops;
  engine.selected_heroes = run.selected_heroes;
  engine.selected_spells = run.selected_spells;
  engine.wall_upgrade_enabled = run.wall_upgrade_enabled;
  engine.wall_upgrade_interval = run.wall_upgrade_interval;
  return engine;
}

}  // namespace ravelin::run_control
