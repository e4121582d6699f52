#pragma once
// The control panel: the one main window, its fields, log box and statistics line, the unit
// selection lists, the settings file's load and save, and the run controls.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QString>

#include "gui_adb/panel/dialogs.h"
#include "gui_adb/panel/multiselect_popup.h"
#include "gui_adb/panel/panel_builders.h"
#include "gui_adb/run_control/disk_log.h"
#include "gui_adb/run_control/run_steps.h"
#include "gui_adb/run_control/run_ticket.h"
#include "gui_adb/settings/panel_fields.h"
#include "gui_adb/settings/run_settings.h"
#include "gui_adb/settings/selection_map.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace ravelin {
class RavelinAdb;
}

namespace ravelin::gui {

class LogPoster;
class TaskPoster;

using ListNames = std::function<std::vector<std::string>()>;

// What the panel takes from its surroundings; tests put a temporary folder and fakes here.
struct PanelDeps {
  std::filesystem::path program_folder;  // default: the running program's folder
  std::shared_ptr<Dialogs> dialogs;      // default: message boxes owned by the window
  // Defaults: the engine's listings of the program folder's template folders.
  ListNames list_troops;
  ListNames list_heroes;
  ListNames list_spells;
  // Where bot runs find the ADB server and the emulator, and how fast their time runs; an
  // empty program folder is the panel's.
  run_control::RunEnvironment run_environment;
  // Default: the real steps through `run_environment`.
  std::shared_ptr<RunSteps> run_steps;
  // Where every logged line is also kept; none: the log box only.
  std::shared_ptr<run_control::DiskLog> disk_log;
};

class RavelinAdbGUI {
 public:
  // Builds the window and loads the settings file. A QApplication must exist, with the dark
  // appearance already applied.
  explicit RavelinAdbGUI(PanelDeps deps = {});
  ~RavelinAdbGUI();
  RavelinAdbGUI(const RavelinAdbGUI&) = delete;
  RavelinAdbGUI& operator=(const RavelinAdbGUI&) = delete;

  void build_ui();

  // Any thread: hands the line to the GUI thread's event loop and returns at once.
  void log(std::string_view message);
  // `log` as a callback that stays safe to call after the panel is gone (it then does nothing).
  std::function<void(std::string_view)> log_callback() const;
  // GUI thread: the line and one line feed at the end of the log box, scrolled into view.
  void _append_log(const std::string& message);

  // Shows the window and runs the event loop until it is closed.
  int run();

  void save_config();
  void load_config();

  // Run controls, GUI thread.
  void start_bot();
  void stop_bot();
  // One refresh of the statistics line; schedules the next one 2000 ms later.
  void update_stats_loop();
  void test_wall_upgrade_now();
  void restart_bluestacks_now();

  // Unit selection lists.
  QFrame* _build_multiselect(QWidget* parent, const QString& title,
                             settings::SelectionMap& var_dict, const ListNames& list_names_func,
                             const QString& folder_hint);
  void _update_summary(const settings::SelectionMap& var_dict, QFrame* box);
  void _open_multiselect_popup(const QString& title, settings::SelectionMap& var_dict,
                               const ListNames& list_names_func, const QString& folder_hint,
                               QFrame* summary_box);
  std::vector<std::string> selected(const settings::SelectionMap& var_dict) const;

  // Builders.
  QFrame* _card(QWidget* parent, const QString& title, const QString& icon);
  QLineEdit* _labeled_entry(QWidget* parent, const QString& label_text, const QString& default_text,
                            const char* color = TEXT, int width = 160);
  QPushButton* _flat_button(QWidget* parent, const QString& text, std::function<void()> command,
                            const ButtonLook& look = {}, Spacing spacing = {},
                            Anchor anchor = Anchor::centre);
  QWidget* _tab_content(QTabWidget* tabview, const QString& name);

  // The popup open now, or null.
  MultiselectPopup* open_popup() const { return popup_; }
  // The fields' texts and the check box, as saving and Start read them.
  settings::PanelFields current_fields() const;

  const std::filesystem::path CONFIG_PATH;

  std::unique_ptr<QWidget> root;
  // Shared with the workers, which may outlive the panel; `bot` is its content.
  const std::shared_ptr<EngineSlot> bot_slot = std::make_shared<EngineSlot>();
  // The engine of the most recent run; none until a run has built one. Never cleared.
  EngineSlot& bot = *bot_slot;
  settings::Selections unit_selections;
  settings::SelectionMap& troop_vars = unit_selections.troops;
  settings::SelectionMap& hero_vars = unit_selections.heroes;
  settings::SelectionMap& spell_vars = unit_selections.spells;
  QTimer* stats_job = nullptr;

  QTabWidget* tabview = nullptr;
  QLineEdit* serial = nullptr;
  QLineEdit* gold = nullptr;
  QLineEdit* elixir = nullptr;
  QLineEdit* dark = nullptr;
  QLineEdit* min_time = nullptr;
  QLineEdit* max_time = nullptr;
  QLineEdit* repeat = nullptr;
  QLineEdit* wall_upgrade_interval = nullptr;
  QCheckBox* wall_upgrade_enabled_var = nullptr;  // holds the truth value itself
  QFrame* troop_summary = nullptr;
  QFrame* hero_summary = nullptr;
  QFrame* spell_summary = nullptr;
  QLabel* stats_label = nullptr;
  QPlainTextEdit* status_text = nullptr;
  QPushButton* start_btn = nullptr;
  QPushButton* stop_btn = nullptr;
  QPushButton* save_btn = nullptr;
  QPushButton* load_btn = nullptr;
  QPushButton* try_wall_upgrade_btn = nullptr;
  QPushButton* restart_bluestacks_btn = nullptr;

 private:
  void _build_header();
  void _build_battle_tab(QWidget* tab);
  void _build_units_tab(QWidget* tab);
  void _build_status_tab(QWidget* tab);
  void _show_fields(const settings::PanelFields& fields);
  // Start's step 5; false (with an error box) when the file cannot be used.
  bool _read_drop_points(settings::RunSettings& run);
  void _start_worker(const settings::RunSettings& run);
  void _set_run_buttons(bool running);

  PanelDeps deps_;
  std::shared_ptr<LogPoster> poster_;
  std::shared_ptr<TaskPoster> tasks_;
  // Numbers accepted Starts; a worker's button resets count only while its run is the latest.
  int current_run_ = 0;
  std::shared_ptr<RunTicket> current_ticket_;
  QPointer<MultiselectPopup> popup_;
};

}  // namespace ravelin::gui
