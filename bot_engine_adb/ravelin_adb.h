#pragma once
// The engine: one bot run's worth of state (bridge, settings, run flag, counters, deployment
// plan, screen regions) and the actions every step of a run is built on.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "adb_bridge/adb_bridge.h"
#include "bot_engine_adb/emulator_control.h"
#include "bot_engine_adb/required_templates.h"
#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/ratio_box.h"
#include "bot_engine_adb/screen/wall_price.h"
#include "bot_engine_adb/template_catalogue.h"
#include "bot_engine_adb/template_file_cache.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace ravelin {

inline constexpr const char* COC_PACKAGE = "com.supercell.clashofclans";

// One line of UTF-8 text; must be callable from any thread and return at once.
using LogCallback = std::function<void(std::string_view)>;

// The user's settings. The thresholds, battle times and repeat count have no default in the
// panel, which always sets them.
struct EngineSettings {
  std::int64_t gold_threshold = 0;
  std::int64_t elixir_threshold = 0;
  std::int64_t dark_threshold = 0;
  int min_battle_time = 0;  // whole seconds
  int max_battle_time = 0;
  std::int64_t repeat_count = 0;  // 0: no limit
  // Recorded drop points in screen pixels; absent or empty: the default points.
  std::optional<std::vector<cv::Point>> deploy_points;
  std::string serial = "127.0.0.1:5555";  // only used when no bridge is given
  // Absent: every template of the folder; empty: none of that kind.
  std::optional<std::vector<std::string>> selected_troops;
  std::optional<std::vector<std::string>> selected_heroes;
  std::optional<std::vector<std::string>> selected_spells;
  bool wall_upgrade_enabled = false;
  std::int64_t wall_upgrade_interval = 10;
};

// One counted battle, as the battle history keeps it. Handed on once the wall upgrade that may
// follow it is over.
struct BattleRecord {
  double start_wall = 0;            // wall-clock seconds when its cycle began
  std::int64_t number = 0;          // battle number of the run
  int skipped = 0;                  // opponents passed over before it
  Loot loot;                        // the accepted opponent's
  double deploy_seconds = 0;        // as the deployment's log line gives it
  std::int64_t battle_seconds = 0;  // the drawn battle time
  bool end_screens_found = true;    // every end screen's button was found
  int walls_added = 0;              // by a confirmed wall upgrade right after it
};
// Called on the run's thread; must return at once.
using BattleCallback = std::function<void(const BattleRecord&)>;

// What get_stats hands out, in this order.
struct BotStats {
  std::int64_t battles = 0;
  double elapsed_minutes = 0;  // since the engine was constructed
  std::int64_t total_gold = 0;
  std::int64_t total_elixir = 0;
  std::int64_t total_dark = 0;
};

// The steps the run loop drives; run() wires in the engine's own.
struct RunLoopSteps {
  std::function<bool()> attack_cycle;
  std::function<void()> upgrade_walls;
  std::function<bool()> reconnect;         // never meant to raise; a raise counts as failure
  std::function<bool()> restart_emulator;  // its errors leave run
};

// What the engine takes from its surroundings; tests put fakes here.
struct EngineDeps {
  std::shared_ptr<Clock> clock;          // default: the system clock
  std::shared_ptr<Random> random;        // default: the system random source
  std::filesystem::path program_folder;  // default: the running program's folder
  std::shared_ptr<OcrReader> ocr;        // default: Tesseract
  EmulatorControl emulator;              // default: the real player
  BridgeFactory make_bridge;     // without a bridge: default, the ADB server at 127.0.0.1:5037
  BattleCallback battle_record;  // default: none
};

class RavelinAdb {
 public:
  RavelinAdb(EngineSettings settings, LogCallback log_callback, std::unique_ptr<AdbBridge> bridge,
             EngineDeps deps = {});

  RavelinAdb(const RavelinAdb&) = delete;
  RavelinAdb& operator=(const RavelinAdb&) = delete;

  // --- capture, match, tap ------------------------------------------------------------------
  cv::Mat take_screenshot();
  std::optional<std::filesystem::path> _template_path(const std::string& name) const;
  // The centre of the template's best match when its score reaches `threshold`. Throws when the
  // template is larger than the frame.
  std::optional<cv::Point> find_button(const cv::Mat& image, const std::string& button_name,
                                       double threshold = DEFAULT_BUTTON_THRESHOLD);
  // A button of the needed-templates table, at the table's threshold.
  std::optional<cv::Point> find_button(const cv::Mat& image, const NeededTemplate& button);
  // A tap, then a pause: 0.025-0.04 s when fast, 0.1-0.2 s otherwise.
  void click(int x, int y, bool fast = false);

  // --- screen reading -----------------------------------------------------------------------
  cv::Mat _crop_ratio(const cv::Mat& image, const RatioBox& box) const;
  cv::Mat _clean_mask(const cv::Mat& mask, double min_area = 40) const;
  std::int64_t _ocr_number(const cv::Mat& image);
  std::int64_t _read_loot_value(const cv::Mat& frame, const std::string& key);
  Loot read_resources(const cv::Mat& frame);
  // Logs the loot line; on acceptance adds the three values to the loot totals.
  bool check_loot(const cv::Mat& frame);
  bool check_farkli_birim_sec(const cv::Mat& frame);
  std::int64_t _read_unit_count(const cv::Mat& frame, int cx, int cy, int w, int h);

  // --- deployment ---------------------------------------------------------------------------
  // False as soon as it finds the run flag cleared; true once every unit was gone through.
  bool deploy_units();

  // --- emulator and game recovery -----------------------------------------------------------
  bool restart_bluestacks_now();
  // Launches the player when it is gone, then waits for the device; false after 18 tries.
  bool restart_bluestacks_and_wait();
  // Always true; logs a warning when the boot was not confirmed within `timeout` seconds.
  bool _wait_android_boot_completed(double timeout = 90);
  // True when the device answers and the game's process runs, relaunching either when needed.
  bool ensure_coc_running();

  // --- one battle ---------------------------------------------------------------------------
  bool attack_cycle();
  // The screens that follow a battle, in order; a walk home may start at any of them.
  enum class EndScreen { end_button, confirm, result, back_home };
  // Cycles in a row whose first capture missed the home screen before the game is restarted.
  static constexpr int HOME_MISSES_BEFORE_RESTART = 3;

  // --- wall upgrade -------------------------------------------------------------------------
  // Every outcome is a log line; never looks at the run flag.
  void upgrade_walls();
  // Centre of the first OCR word containing `keyword`, compared lower-cased.
  std::optional<cv::Point> _find_text_row(const cv::Mat& image, const std::string& keyword);
  bool _wall_capacity_warning(const cv::Mat& image);
  PriceReading _price_affordable(
      const cv::Mat& image, cv::Point button_pos,
      const std::optional<std::filesystem::path>& debug_save = std::nullopt);

  // --- run loop -----------------------------------------------------------------------------
  // Blocks for the whole bot run.
  void run();
  // The same loop over other steps: the seam the run loop's tests drive it through.
  void run_with(const RunLoopSteps& steps);
  // Any thread; returns at once.
  void stop();
  // Any thread, any time; each counter read once.
  BotStats get_stats() const;

  // Hero template name -> drop point key, shared by every engine.
  static const std::map<std::string, std::string>& HERO_POINT_KEY;

  // --- state, in the order the constructor sets it --------------------------------------------
  std::unique_ptr<AdbBridge> bridge;
  int width = 0;
  int height = 0;
  bool wall_upgrade_enabled = false;
  std::int64_t wall_upgrade_interval = 1;
  std::int64_t gold_threshold = 0;
  std::int64_t elixir_threshold = 0;
  std::int64_t dark_threshold = 0;
  int min_battle_time = 0;
  int max_battle_time = 0;
  std::int64_t repeat_count = 0;
  LogCallback log;
  std::atomic<bool> running{false};
  std::atomic<std::int64_t> battle_count{0};
  double start_time = 0;  // wall-clock seconds
  std::atomic<std::int64_t> total_gold{0};
  std::atomic<std::int64_t> total_elixir{0};
  std::atomic<std::int64_t> total_dark{0};
  std::vector<std::string> units;
  std::map<std::string, std::string> hero_point_key;
  std::map<std::string, std::vector<cv::Point>> spell_deploy_points;
  LootRegions loot_region_ratio;
  RatioBox farkli_birim_region_ratio;
  std::vector<cv::Point> deploy_points;
  std::map<std::string, cv::Point> hero_deploy_points;

 private:
  std::unique_ptr<AdbBridge> _connect_without_bridge(const std::string& serial,
                                                     const LogCallback& log_callback,
                                                     const BridgeFactory& make_bridge);
  // Deployment steps; those giving a truth value give false when they found the flag cleared.
  bool _drop_spell(const std::string& unit);
  void _place_hero(const std::string& unit);
  bool _deploy_troop(const std::string& unit, const cv::Mat& frame, cv::Point card);
  bool _fast_distribution(const std::string& unit, std::int64_t count);
  bool _watched_distribution(const std::string& unit);
  bool _fire_hero_abilities(std::optional<double> first_hero_time,
                            const std::vector<cv::Point>& hero_cards);
  // Steps of the attack cycle; false ends the cycle.
  bool _attack_cycle_steps();
  bool _press_home_attack();
  bool _find_opponent();
  // "savasi_bitir", else "teslim_ol", in one frame; `label` names the one looked for last.
  std::optional<cv::Point> _find_end_button(const cv::Mat& frame, std::string& label);
  // The first end-of-battle screen whose button the frame shows.
  std::optional<EndScreen> _end_screen_shown(const cv::Mat& frame);
  // Taps through the end screens from `first` on; false when the run flag was found cleared.
  bool _close_battle_screens(EndScreen first);
  // After the home screen was missed: walks back from an end screen, or restarts the game when
  // the home screen has stayed away for HOME_MISSES_BEFORE_RESTART cycles.
  void _recover_home_screen(const cv::Mat& frame);
  // False when navigation ended early (its line logged); otherwise `frame` shows the dialog.
  bool _open_wall_dialog(cv::Mat& frame);
  void _upgrade_walls_steps();
  void _recover_link(const RunLoopSteps& steps, const std::string& error);
  // The battle just counted, with the walls of an upgrade after it, to the battle callback.
  void _hand_on_battle();
  void _pause(double seconds);
  void _build_unit_plan(const EngineSettings& settings);
  void _build_drop_points(const EngineSettings& settings);
  void _ensure_images_dir();

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Random> random_;
  std::shared_ptr<OcrReader> ocr_;
  std::filesystem::path program_folder_;
  TemplateFolders folders_;
  TemplateFileCache template_files_;
  EmulatorControl emulator_;
  int home_misses_ = 0;  // cycles in a row that missed the home screen
  BattleCallback battle_record_;
  // The battle being played, and the last one counted until the run loop hands it on.
  BattleRecord battle_;
  std::optional<BattleRecord> counted_battle_;
  // Walls of the last confirmed upgrade; action threads may upgrade too.
  std::atomic<int> walls_added_{0};
};

}  // namespace ravelin
