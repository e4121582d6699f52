/*
 * Builds a ready engine: surroundings first, then the bridge, the settings, the counters and
 * finally the plans and regions for a run. Dependencies that were not given fall back to the real
 * ones. A failure on the way leaves the constructor as an exception, so no half-built engine
 * exists.
 */
#include "bot_engine_adb/ravelin_adb.h"

#include <algorithm>
#include <stdexcept>

#include <opencv2/core/utility.hpp>

#include "bot_engine_adb/screen/text.h"
#include "bot_engine_adb/screen/warning_reading.h"
#include "platform/process.h"

namespace ravelin {
namespace {

std::filesystem::path program_folder_or_default(const std::filesystem::path& given) {
  return given.empty() ? platform::program_folder() : given;
}

// The engine's pictures are small: OpenCV's helper threads cost more in hand-overs and waiting
// than they save, on a PC whose few cores the emulator needs. Every result stays the same.
void run_opencv_on_the_calling_thread() { cv::setNumThreads(0); }

}  // namespace

// Members are initialised in the order the class declares them, so program_folder_ must stay
// declared before folders_, which is built from it.
RavelinAdb::RavelinAdb(EngineSettings settings, LogCallback log_callback,
                       std::unique_ptr<AdbBridge> given_bridge, EngineDeps deps)
    : clock_(deps.clock ? std::move(deps.clock) : system_clock()),
      random_(deps.random ? std::move(deps.random) : system_random()),
      ocr_(deps.ocr ? std::move(deps.ocr) : default_ocr()),
      program_folder_(program_folder_or_default(deps.program_folder)),
      folders_(program_folder_),
      emulator_(std::move(deps.emulator)),
      battle_record_(std::move(deps.battle_record)) {
  if (!log_callback) throw std::invalid_argument("RavelinAdb: a log callback is required");
  run_opencv_on_the_calling_thread();

  // Connecting without a given bridge uses clock_, random_ and emulator_, which are set by now.
  // The log member is still empty, so the callback is passed along as an argument.
  bridge = given_bridge ? std::move(given_bridge)
                        : _connect_without_bridge(settings.serial, log_callback, deps.make_bridge);
  width = bridge->width;
  height = bridge->height;

  wall_upgrade_enabled = settings.wall_upgrade_enabled;
  // Raises an interval of 0 or less to 1.
  wall_upgrade_interval = std::max<std::int64_t>(1, settings.wall_upgrade_interval);

  gold_threshold = settings.gold_threshold;
  elixir_threshold = settings.elixir_threshold;
  dark_threshold = settings.dark_threshold;
  min_battle_time = settings.min_battle_time;
  max_battle_time = settings.max_battle_time;
  repeat_count = settings.repeat_count;

  // The callback is moved only after the connection step has used it; methods that log must be
  // called below this line.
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

// Needs the log member set, since it reports a newly made folder. An existing folder is left alone
// without a log line.
void RavelinAdb::_ensure_images_dir() {
  if (std::filesystem::exists(folders_.IMAGES_DIR)) return;
  std::filesystem::create_directories(folders_.IMAGES_DIR);
  log("📁 '" + path_to_utf8(folders_.IMAGES_DIR) + "' klasörü oluşturuldu.");
}

}  // namespace ravelin
