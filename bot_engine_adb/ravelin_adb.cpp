#include "bot_engine_adb/ravelin_adb.h"

#include <algorithm>
#include <stdexcept>

#include "bot_engine_adb/battle/deploy_plan.h"
#include "bot_engine_adb/screen/text.h"
#include "bot_engine_adb/screen/warning_reading.h"
#include "platform/process.h"

namespace ravelin {
namespace {

std::filesystem::path program_folder_or_default(const std::filesystem::path& given) {
  return given.empty() ? platform::program_folder() : given;
}

}  // namespace

const std::map<std::string, std::string>& RavelinAdb::HERO_POINT_KEY = hero_point_key_table();

RavelinAdb::RavelinAdb(EngineSettings settings, LogCallback log_callback,
                       std::unique_ptr<AdbBridge> given_bridge, EngineDeps deps)
    : clock_(deps.clock ? std::move(deps.clock) : system_clock()),
      random_(deps.random ? std::move(deps.random) : system_random()),
      ocr_(deps.ocr ? std::move(deps.ocr) : default_ocr()),
      program_folder_(program_folder_or_default(deps.program_folder)),
      folders_(program_folder_),
      emulator_(std::move(deps.emulator)) {
  if (!log_callback) throw std::invalid_argument("RavelinAdb: a log callback is required");

  bridge = given_bridge ? std::move(given_bridge)
                        : _connect_without_bridge(settings.serial, log_callback, deps.make_bridge);
  width = bridge->width;
  height = bridge->height;

  wall_upgrade_enabled = settings.wall_upgrade_enabled;
  wall_upgrade_interval = std::max<std::int64_t>(1, settings.wall_upgrade_interval);

  gold_threshold = settings.gold_threshold;
  elixir_threshold = settings.elixir_threshold;
  dark_threshold = settings.dark_threshold;
  min_battle_time = settings.min_battle_time;
  max_battle_time = settings.max_battle_time;
  repeat_count = settings.repeat_count;

  log = std::move(log_callback);

  running = false;
  battle_count = 0;
  start_time = clock_->wall();
  total_gold = 0;
  total_elixir = 0;
  total_dark = 0;

  _build_unit_plan(settings);

  loot_region_ratio = default_loot_regions();
  farkli_birim_region_ratio = FARKLI_BIRIM_REGION;

  _build_drop_points(settings);
  _ensure_images_dir();
}

void RavelinAdb::_build_unit_plan(const EngineSettings& settings) {
  const std::vector<std::string> troops =
      settings.selected_troops ? *settings.selected_troops : _list_pngs(folders_.TROOPS_DIR);
  const std::vector<std::string> heroes =
      settings.selected_heroes ? *settings.selected_heroes : _list_pngs(folders_.HEROES_DIR);
  const std::vector<std::string> spells =
      settings.selected_spells ? *settings.selected_spells : _list_pngs(folders_.SPELLS_DIR);

  units = deployment_order(troops, heroes, spells);
  hero_point_key = hero_point_keys(units, heroes);
  spell_deploy_points.clear();
  for (const std::string& spell : spells) spell_deploy_points[spell] = spell_points();
}

void RavelinAdb::_build_drop_points(const EngineSettings& settings) {
  if (settings.deploy_points && !settings.deploy_points->empty()) {
    deploy_points = *settings.deploy_points;
  } else {
    deploy_points = default_deploy_points(width, height);
    log("⚠️ 'deploy_points' config_adb.json'da yok, tahmini oranlar kullanılıyor "
        "(adb_capture_tool points deploy_points çalıştır!)");
  }
  hero_deploy_points = hero_drop_points(width, height);
}

void RavelinAdb::_ensure_images_dir() {
  if (std::filesystem::exists(folders_.IMAGES_DIR)) return;
  std::filesystem::create_directories(folders_.IMAGES_DIR);
  log("📁 '" + path_to_utf8(folders_.IMAGES_DIR) + "' klasörü oluşturuldu.");
}

}  // namespace ravelin
