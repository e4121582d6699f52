/*
 * Builds the panel's main window and ties its widgets to the settings, run controls and log.
 * Construction fills in missing dependencies, then makes the window, the two posters and the
 * widgets, and loads the saved settings last, because each step uses what the earlier ones made.
 * The widgets belong to `root`; the raw member pointers set by the builders are what the save,
 * load and run methods work through. Log lines may come from worker threads and reach the box
 * through the poster and `_append_log` on the GUI thread. Destruction cuts off the posters first,
 * then asks the run to stop, and only then deletes the widgets.
 */
#include "gui_adb/panel/ravelin_adb_gui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/template_catalogue.h"
#include "gui_adb/panel/log_poster.h"
#include "gui_adb/panel/task_poster.h"
#include "gui_adb/settings/settings_file.h"
#include "platform/process.h"

namespace ravelin::gui {
namespace {

// Sizes in pixels. The wrap width must stay below what the tabs get: 720 less the two 12-pixel
// side margins is 696, and the card around the statistics takes its share of that, so 610 still
// fits.
constexpr int WINDOW_WIDTH = 720;
constexpr int WINDOW_HEIGHT = 840;
constexpr int STATS_WRAP_WIDTH = 610;
constexpr int LOG_FRAME_HEIGHT = 280;

// Shown until a statistics refresh finds an engine; `update_stats_loop` leaves the text alone
// while there is none.
const char* const FIRST_STATS_TEXT =
    "Savaş: 0   |   Süre: 0 dk   |   Ganimet: 0 altın / 0 iksir / 0 karanlık";

// An empty path means "not given". The constructor uses this for CONFIG_PATH and again through
// `with_defaults`, so the settings file and the template listings agree on one folder.
std::filesystem::path folder_or_default(const std::filesystem::path& folder) {
  return folder.empty() ? platform::program_folder() : folder;
}

// Fills only what the caller left empty, so fakes passed in survive. The order matters: the folder
// is settled first, and the run environment gets its folder before `run_steps_through` reads it.
// The listing lambdas hold their own copy of the folder, because `deps` itself is moved on to the
// panel.
PanelDeps with_defaults(PanelDeps deps) {
  deps.program_folder = folder_or_default(deps.program_folder);
  const std::filesystem::path folder = deps.program_folder;
  if (!deps.list_troops) deps.list_troops = [folder] { return list_available_troops(folder); };
  if (!deps.list_heroes) deps.list_heroes = [folder] { return list_available_heroes(folder); };
  if (!deps.list_spells) deps.list_spells = [folder] { return list_available_spells(folder); };
  if (deps.run_environment.program_folder.empty()) deps.run_environment.program_folder = folder;
  if (!deps.run_steps) deps.run_steps = run_steps_through(deps.run_environment);
  return deps;
}

// Decodes plain literals, such as those joined from several source lines; they must be UTF-8 in
// the compiled program or the Turkish letters come out wrong.
QString text_of(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// CONFIG_PATH is declared before `deps_`, so it reads the folder before `deps` is moved from;
// declaring it after `deps_` would make it read a moved-from path.
RavelinAdbGUI::RavelinAdbGUI(PanelDeps deps)
    : CONFIG_PATH(settings::config_path_in(folder_or_default(deps.program_folder))),
      root(std::make_unique<QWidget>()),
      deps_(with_defaults(std::move(deps))) {
  root->setObjectName(QStringLiteral("root"));
  root->setWindowTitle(QStringLiteral("Ravelin"));
  root->setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);
  // This default cannot be set in `with_defaults`, since message boxes need the window as their
  // owner.
  if (!deps_.dialogs) deps_.dialogs = message_box_dialogs(root.get());
  // The callback holds a plain `this`, which is why the destructor must detach the poster before
  // the log box goes.
  poster_ = std::make_shared<LogPoster>(root.get(),
                                        [this](const std::string& line) { _append_log(line); });
  tasks_ = std::make_shared<TaskPoster>(root.get());
  // The disk log is shared and may outlive the panel, so its failure callback keeps a share of the
  // poster and no pointer to the panel.
  if (deps_.disk_log) {
    // The disk's one warning goes to the box only: the disk is given up by then.
    deps_.disk_log->on_failure([poster = poster_](std::string_view line) { poster->post(line); });
  }
  // Needs `deps_` complete, as the unit lists take their listing functions from it. Loading
  // follows because the field pointers are null until the builders have run.
  build_ui();
  load_config();
}

RavelinAdbGUI::~RavelinAdbGUI() {
  // Lines and tasks posted from now on are dropped; those still queued go with the window.
  poster_->detach();
  // A worker's button resets capture the panel and touch its buttons, so they must be cut off
  // before the window is deleted.
  tasks_->detach();
  // The program ends with the window: ask the run to stop, which costs nothing, and wait for
  // no thread.
  if (current_ticket_) current_ticket_->cancel();
  // The ticket above covers a run that has no engine yet. Here `load` returns a share of its own,
  // so the engine stays alive during `stop` even if a worker replaces the slot's content
  // meanwhile.
  if (std::shared_ptr<RavelinAdb> engine = bot.load()) engine->stop();
  // An open popup goes first, while the summary box it may rebuild still exists.
  delete popup_.data();
  // Deletes every child widget and the statistics timer with the window. Left to member
  // destruction, the window would go after `deps_` and the posters, which are declared later and
  // so destroyed earlier.
  root.reset();
}

void RavelinAdbGUI::build_ui() {
  // Creating the layout with `root` as parent installs it there. `_build_header` adds its frames
  // through `root->layout()`, so this must come first.
  auto* column = new QVBoxLayout(root.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _build_header();

  tabview = new QTabWidget(root.get());
  tabview->setObjectName(QStringLiteral("tabview"));
  tabview->tabBar()->setFont(panel_font(FONT_TAB));
  tabview->tabBar()->setDrawBase(false);
  auto* tabs_line = new QHBoxLayout;
  tabs_line->setContentsMargins(12, 0, 12, 12);
  tabs_line->addWidget(tabview);
  // Stretch 1 gives the tabs all the height the header and its gap leave over.
  column->addLayout(tabs_line, 1);

  _build_battle_tab(_tab_content(tabview, QStringLiteral("⚔️  Savaş Ayarları")));
  _build_units_tab(_tab_content(tabview, QStringLiteral("🎯  Birlik Seç")));
  _build_status_tab(_tab_content(tabview, QStringLiteral("📊  Durum")));
}

void RavelinAdbGUI::_build_header() {
  auto* header = new QFrame(root.get());
  header->setProperty("role", "header");
  header->setObjectName(QStringLiteral("header"));
  make_column(header);
  QLabel* title = label(header, QStringLiteral("🏰  RAVELIN"), FONT_TITLE);
  title->setProperty("role", "title");
  title->setObjectName(QStringLiteral("header_title"));
  pack(header, title, {0, 0, 18, 2});
  root->layout()->addWidget(header);

  // A 10-pixel strip with the same role as the header, so a style rule for that role covers both.
  auto* gap = new QFrame(root.get());
  gap->setProperty("role", "header");
  gap->setFixedHeight(10);
  root->layout()->addWidget(gap);
}

// The texts given here are only starting values, which `load_config` may replace at the end of
// construction. Fields hold plain text; nothing is checked while typing, and `start_bot` parses
// them and shows an error box if they are unusable.
void RavelinAdbGUI::_build_battle_tab(QWidget* tab) {
  QFrame* connection = _card(tab, QStringLiteral("Bağlantı"), QStringLiteral("🔌"));
  serial = _labeled_entry(connection, QStringLiteral("ADB Adresi:"),
                          QStringLiteral("127.0.0.1:5555"), TEXT, 180);
  serial->setObjectName(QStringLiteral("serial"));

  QFrame* loot = _card(tab, QStringLiteral("Ganimet Eşikleri (herhangi biri geçerse saldırır)"),
                       QStringLiteral("💰"));
  gold =
      _labeled_entry(loot, QStringLiteral("🪙 Altın:"), QStringLiteral("1000000"), GOLD_LABEL);
  gold->setObjectName(QStringLiteral("gold"));
  elixir =
      _labeled_entry(loot, QStringLiteral("🧪 İksir:"), QStringLiteral("1000000"), ELIXIR_LABEL);
  elixir->setObjectName(QStringLiteral("elixir"));
  dark = _labeled_entry(loot, QStringLiteral("⚫ Karanlık:"), QStringLiteral("0"), DARK_LABEL);
  dark->setObjectName(QStringLiteral("dark"));

  QFrame* timing = _card(tab, QStringLiteral("Savaş Süresi ve Tekrar"), QStringLiteral("⚔️"));
  QFrame* time_row = card_row(timing, {0, 0, 3, 3});
  pack(time_row, label(time_row, QStringLiteral("Süre (sn):"), FONT_BODY, TEXT));
  // The lower and upper battle time in seconds, kept as two separate fields: 30 and 40 at first.
  min_time = entry(time_row, 60, QStringLiteral("30"));
  min_time->setObjectName(QStringLiteral("min_time"));
  pack(time_row, min_time, {10, 4});
  auto* dash = new QLabel(QStringLiteral("—"), time_row);
  dash->setProperty("role", "muted");
  pack(time_row, dash);
  max_time = entry(time_row, 60, QStringLiteral("40"));
  max_time->setObjectName(QStringLiteral("max_time"));
  pack(time_row, max_time, {4, 4});

  QFrame* repeat_row = card_row(timing, {0, 0, 10, 2});
  pack(repeat_row, label(repeat_row, QStringLiteral("Tekrar sayısı:"), FONT_BODY, TEXT));
  repeat = entry(repeat_row, 60, QStringLiteral("10"));
  repeat->setObjectName(QStringLiteral("repeat"));
  pack(repeat_row, repeat, {10, 10});
  QLabel* hint = label(repeat_row, QStringLiteral("(0 = sonsuz)"), FONT_SMALL);
  hint->setProperty("role", "muted");
  pack(repeat_row, hint);

  QFrame* file_buttons = button_row(tab, {0, 0, 6, 6});
  const ButtonLook file_look{CARD, CARD_HOVER, FONT_BODY, 110, 34, 10};
  // The click handlers capture `this`. That holds because the buttons are deleted with `root`
  // inside the destructor, while the panel still exists.
  save_btn = _flat_button(file_buttons, QStringLiteral("💾 Kaydet"), [this] { save_config(); },
                          file_look, {4, 4});
  load_btn = _flat_button(file_buttons, QStringLiteral("📂 Yükle"), [this] { load_config(); },
                          file_look, {4, 4});
}

void RavelinAdbGUI::_build_units_tab(QWidget* tab) {
  QFrame* units = _card(tab, QStringLiteral("Asker/Kahraman/Büyü Seçimi"), QStringLiteral("🎯"));
  // `troop_vars`, `hero_vars` and `spell_vars` are references into `unit_selections`, which
  // `start_bot` hands to the parser. A choice changed through them therefore counts at the next
  // Start without being copied back.
  troop_summary = _build_multiselect(units, QStringLiteral("⚔️ Askerler"), troop_vars,
                                     deps_.list_troops, QStringLiteral("askerler"));
  troop_summary->setObjectName(QStringLiteral("troop_summary"));
  hero_summary = _build_multiselect(units, QStringLiteral("🦸 Kahramanlar"), hero_vars,
                                    deps_.list_heroes, QStringLiteral("kahramanlar"));
  hero_summary->setObjectName(QStringLiteral("hero_summary"));
  spell_summary = _build_multiselect(units, QStringLiteral("🔮 Büyüler"), spell_vars,
                                     deps_.list_spells, QStringLiteral("buyuler"));
  spell_summary->setObjectName(QStringLiteral("spell_summary"));

  QFrame* walls = _card(tab, QStringLiteral("Duvar Yükseltme"), QStringLiteral("🧱"));
  wall_upgrade_enabled_var = new QCheckBox(QStringLiteral("Duvar Yükseltme Aktif"), walls);
  wall_upgrade_enabled_var->setObjectName(QStringLiteral("wall_upgrade_enabled_var"));
  wall_upgrade_enabled_var->setFont(panel_font(FONT_BODY));
  pack(walls, wall_upgrade_enabled_var, {}, false, Anchor::left);

  QFrame* interval_row = card_row(walls, {0, 0, 10, 2});
  pack(interval_row, label(interval_row, QStringLiteral("Kaç savaşta bir:"), FONT_BODY, TEXT));
  wall_upgrade_interval = entry(interval_row, 60, QStringLiteral("10"));
  wall_upgrade_interval->setObjectName(QStringLiteral("wall_upgrade_interval"));
  pack(interval_row, wall_upgrade_interval, {10, 10});

  // Works on the engine of the latest run that built one, even after Stop, since the slot is not
  // cleared. Before that, a click only logs a hint.
  try_wall_upgrade_btn = _flat_button(
      walls, QStringLiteral("🧪 Şimdi Dene"), [this] { test_wall_upgrade_now(); },
      ButtonLook{CARD_HOVER, TRY_NOW_HOVER, FONT_SMALL, 130, 30, 10}, {0, 0, 10, 0}, Anchor::left);
  try_wall_upgrade_btn->setObjectName(QStringLiteral("try_wall_upgrade_btn"));

  QLabel* note = label(walls,
                       text_of("Not: yükseltme savaş döngüsüyle aynı thread'de, sırayla çalışır "
                               "-\nsaldırı/eşleşme arama ile asla aynı anda tetiklenmez."),
                       FONT_SMALL);
  note->setProperty("role", "muted");
  note->setObjectName(QStringLiteral("wall_note"));
  pack(walls, note, {0, 0, 10, 0}, false, Anchor::left);
}

void RavelinAdbGUI::_build_status_tab(QWidget* tab) {
  QFrame* counter = _card(tab, QStringLiteral("Sayaç"), QStringLiteral("📈"));
  stats_label = label(counter, text_of(FIRST_STATS_TEXT), FONT_MONO);
  stats_label->setObjectName(QStringLiteral("stats_label"));
  stats_label->setWordWrap(true);
  stats_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Lines wrap at a fixed width, whatever the card's width.
  stats_label->setFixedWidth(STATS_WRAP_WIDTH);
  pack(counter, stats_label, {}, false, Anchor::left);

  QFrame* status = _card(tab, QStringLiteral("Durum"), QStringLiteral("📜"));
  auto* log_frame = new QFrame(status);
  log_frame->setProperty("role", "log_frame");
  log_frame->setObjectName(QStringLiteral("log_frame"));
  log_frame->setFixedHeight(LOG_FRAME_HEIGHT);
  auto* log_layout = new QVBoxLayout(log_frame);
  log_layout->setContentsMargins(8, 8, 8, 8);
  // The box is not made read-only, so the user can type in it; `_append_log` must not rely on the
  // box's own cursor.
  status_text = new QPlainTextEdit(log_frame);
  status_text->setObjectName(QStringLiteral("status_text"));
  status_text->setFont(panel_font(FONT_MONO));
  status_text->setFrameShape(QFrame::NoFrame);
  status_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Breaks only between words: a single word wider than the box is not split.
  status_text->setWordWrapMode(QTextOption::WordWrap);
  log_layout->addWidget(status_text);
  pack(status, log_frame, {}, true);

  QFrame* run_row = button_row(tab, {0, 0, 18, 18});
  start_btn = _flat_button(run_row, QStringLiteral("🚀 BAŞLAT"), [this] { start_bot(); },
                           ButtonLook{GREEN, GREEN_HOVER, FONT_RUN_BUTTON, 170, 48, 10}, {8, 8});
  start_btn->setObjectName(QStringLiteral("start_btn"));
  stop_btn = _flat_button(run_row, QStringLiteral("⏹ DURDUR"), [this] { stop_bot(); },
                          ButtonLook{RED, RED_HOVER, FONT_RUN_BUTTON, 170, 48, 10}, {8, 8});
  stop_btn->setObjectName(QStringLiteral("stop_btn"));
  // No run exists yet. From here on the pair is kept opposite by `_set_run_buttons`: Start
  // disables itself and enables Stop, and Stop or the end of the latest run turns that round.
  stop_btn->setEnabled(false);

  // Usable with or without a run: with an engine the restart goes through it, otherwise through
  // the run steps, using the address typed in the first tab or a default when that is blank.
  restart_bluestacks_btn =
      _flat_button(tab, QStringLiteral("🔁 BlueStacks'i Şimdi Yeniden Başlat"),
                   [this] { restart_bluestacks_now(); },
                   ButtonLook{ORANGE, ORANGE_HOVER, FONT_SMALL_BOLD, 280, 36, 10}, {0, 0, 0, 16});
  restart_bluestacks_btn->setObjectName(QStringLiteral("restart_bluestacks_btn"));
}

// This and the next three methods pass their arguments unchanged to the free builder functions;
// the members add only the default arguments declared in the class.
QFrame* RavelinAdbGUI::_card(QWidget* parent, const QString& title, const QString& icon) {
  return card(parent, title, icon);
}

QLineEdit* RavelinAdbGUI::_labeled_entry(QWidget* parent, const QString& label_text,
                                         const QString& default_text, const char* color,
                                         int width) {
  return labeled_entry(parent, label_text, default_text, color, width);
}

QPushButton* RavelinAdbGUI::_flat_button(QWidget* parent, const QString& text,
                                         std::function<void()> command, const ButtonLook& look,
                                         Spacing spacing, Anchor anchor) {
  return flat_button(parent, text, std::move(command), look, spacing, anchor);
}

QWidget* RavelinAdbGUI::_tab_content(QTabWidget* tabs, const QString& name) {
  return tab_content(tabs, name);
}

// The disk write happens on the calling thread, while the box gets the line later, when the GUI
// thread's event loop runs. It goes through the panel's own members, so code that may outlive the
// panel must use `log_callback` instead.
void RavelinAdbGUI::log(std::string_view message) {
  if (deps_.disk_log) deps_.disk_log->write(message);
  poster_->post(message);
}

// Captures shares of the poster and the disk log, not `this`, so a worker can keep calling it
// after the panel is destroyed; the detached poster then drops the line.
std::function<void(std::string_view)> RavelinAdbGUI::log_callback() const {
  return run_control::also_to_disk(
      deps_.disk_log, [poster = poster_](std::string_view message) { poster->post(message); });
}

void RavelinAdbGUI::_append_log(const std::string& message) {
  // A cursor of its own: typing in the box and its selection stay where they are.
  QTextCursor end(status_text->document());
  end.movePosition(QTextCursor::End);
  // The line is decoded as UTF-8. The line feed goes after it, so the next message starts on a
  // fresh line.
  end.insertText(QString::fromStdString(message) + QLatin1Char('\n'));
  QScrollBar* bar = status_text->verticalScrollBar();
  // Jumps to the newest line on each message, even if the user had scrolled up.
  bar->setValue(bar->maximum());
}

// Blocks until the event loop ends and returns its exit code. Queued log lines and worker tasks
// are handled only while this loop, or a dialog's own, is running.
int RavelinAdbGUI::run() {
  root->show();
  return QApplication::exec();
}

}  // namespace ravelin::gui
