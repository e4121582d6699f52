// The deployment plan a new engine builds from its settings: the units in their order, the
// hero and spell points, the troop drop points.
#include <string>
#include <vector>

#include "bot_engine_adb/battle/deploy_plan.h"
#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin {

// Bound through a function with a local static table, so it does not depend on the order in which
// source files initialise their globals.
const std::map<std::string, std::string>& RavelinAdb::HERO_POINT_KEY = hero_point_key_table();

void RavelinAdb::_build_unit_plan(const EngineSettings& settings) {
  // Only an absent selection falls back to the folder's files; one that is present but empty adds
  // no units of its kind.
  const std::vector<std::string> troops =
      settings.selected_troops ? *settings.selected_troops : _list_pngs(folders_.TROOPS_DIR);
  const std::vector<std::string> heroes =
      settings.selected_heroes ? *settings.selected_heroes : _list_pngs(folders_.HEROES_DIR);
  const std::vector<std::string> spells =
      settings.selected_spells ? *settings.selected_spells : _list_pngs(folders_.SPELLS_DIR);

  units = deployment_order(troops, heroes, spells);
  hero_point_key = hero_point_keys(units, heroes);
  // Emptied first because deploy_units picks the spell route by presence in this map, so a
  // leftover entry would still count.
  spell_deploy_points.clear();
  for (const std::string& spell : spells) spell_deploy_points[spell] = spell_points();
}

void RavelinAdb::_build_drop_points(const EngineSettings& settings) {
  // An empty list counts as missing here, since the troop routes take an index modulo the number
  // of points.
  if (settings.deploy_points && !settings.deploy_points->empty()) {
    deploy_points = *settings.deploy_points;
  } else {
    deploy_points = default_deploy_points(width, height);
    log("⚠️ 'deploy_points' config_adb.json'da yok, tahmini oranlar kullanılıyor "
        "(adb_capture_tool points deploy_points çalıştır!)");
  }
  hero_deploy_points = hero_drop_points(width, height);
}

}  // namespace ravelin
