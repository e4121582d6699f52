/*
 * Drives the capture tool's window, in which one of three modes decides what the side panel shows
 * and what a save does. A refresh runs as a loop: refresh sets a flag, start_refresh fetches on a
 * background thread, and show_fetched puts the result on screen and starts the next fetch if one
 * was asked for meanwhile. Scoring a drawn rectangle follows the same pattern through
 * update_scores, start_scoring and show_scores, with selection_number_ telling stale results from
 * current ones. The flags and widgets are touched only on the GUI thread, so they need no lock.
 * Background work gets copies or shared pointers and hands its result back through tasks_.
 */
#include "capture_tool/window/capture_window.h"

#include <exception>

#include <fmt/format.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "bot_engine_adb/battle/deploy_plan.h"
#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/required_templates.h"
#include "capture_tool/crop_check.h"
#include "capture_tool/drop_point_store.h"
#include "capture_tool/needed_list.h"
#include "capture_tool/template_name.h"
#include "capture_tool/template_store.h"
#include "capture_tool/window/crop_report.h"
#include "capture_tool/window/screen_view.h"
#include "gui_adb/panel/background_threads.h"
#include "gui_adb/panel/panel_style.h"
#include "gui_adb/settings/settings_file.h"
#include "platform/error_message.h"

namespace ravelin::capture {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Works only inside a catch block, because it reads the exception being handled.
std::string error_text() { return message_of(std::current_exception(), "bilinmeyen hata"); }

// The colour follows the mark that check_text puts at the start of a line; a line without one of
// the three is shown muted.
QColor line_colour(const std::string& line) {
  if (line.starts_with("✅")) return QColor(gui::GREEN);
  if (line.starts_with("❌")) return QColor(gui::RED);
  if (line.starts_with("⚠️")) return QColor(gui::ORANGE);
  return QColor(gui::MUTED);
}

// The list mode leaves the switch and gets the look mode, in which clicks on the picture do
// nothing.
ScreenView::Mode view_mode(WindowMode::Kind kind) {
  switch (kind) {
    case WindowMode::Kind::points:
      return ScreenView::Mode::points;
    case WindowMode::Kind::template_cut:
      return ScreenView::Mode::rectangle;
    case WindowMode::Kind::list:
      break;
  }
  return ScreenView::Mode::look;
}

constexpr const char* DRAW_HINT = "Ekranda şablonun dikdörtgenini sürükleyerek çiz.";

// A subfolder alone decides for the card threshold, whatever the name is. Otherwise the needed
// list's own threshold counts, and a name not on that list gets the button default.
double threshold_of(const WindowMode& mode) {
  if (!mode.subfolder.empty()) return CARD_THRESHOLD;
  const auto entry = needed_template_named(mode.name);
  return entry ? entry->threshold : DEFAULT_BUTTON_THRESHOLD;
}

}  // namespace

// The initialisers depend on the member order: link_ copies make_bridge out of deps_, so deps_ has
// to be declared, and therefore filled, before it.
CaptureWindow::CaptureWindow(ToolDeps deps, WindowMode mode, std::shared_ptr<gui::Dialogs> dialogs,
                             QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      mode_(std::move(mode)),
      dialogs_(std::move(dialogs)),
      link_(std::make_shared<DeviceLink>(DeviceLink{deps_.make_bridge, nullptr})),
      tasks_(std::make_shared<gui::TaskPoster>(this)) {
  if (!dialogs_) dialogs_ = gui::message_box_dialogs(this);
  setWindowTitle("Ravelin — Şablon ve Nokta Aracı");
  setStyleSheet(QString("background-color: %1; color: %2;").arg(gui::BG, gui::TEXT));

  auto* top = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setFont(gui::panel_font(gui::FONT_BODY));
  status_->setWordWrap(true);
  hover_ = new QLabel(this);
  hover_->setFont(gui::panel_font(gui::FONT_MONO));
  hover_->setStyleSheet(QString("color: %1;").arg(gui::MUTED));
  refresh_button_ = new QPushButton("🔄 Yenile", this);
  refresh_button_->setStyleSheet(gui::flat_button_style(gui::CARD, gui::CARD_HOVER, 8));
  top->addWidget(status_, 1);
  top->addWidget(hover_);
  top->addWidget(refresh_button_);

  view_ = new ScreenView(view_mode(mode_.kind), this);
  auto* side = new QVBoxLayout;
  auto* title = new QLabel(this);
  title->setFont(gui::panel_font(gui::FONT_H2));
  scores_ = new QLabel(this);
  scores_->setWordWrap(true);
  scores_->setFont(gui::panel_font(gui::FONT_BODY));
  scores_->setMinimumWidth(320);
  save_button_ = new QPushButton("💾 Kaydet", this);
  save_button_->setStyleSheet(gui::flat_button_style(gui::GREEN, gui::GREEN_HOVER, 8));
  list_ = new QListWidget(this);
  list_->setFont(gui::panel_font(gui::FONT_SMALL));
  list_->setWordWrap(true);
  list_->setStyleSheet(
      QString("background-color: %1; border: 1px solid %2;").arg(gui::CARD, gui::CARD_BORDER));

  // scores_ doubles as the help line: it starts with the mode's instructions and is overwritten
  // later by the point count or the scores. The list mode has nothing to draw or save, so both
  // widgets are hidden.
  switch (mode_.kind) {
    case WindowMode::Kind::points:
      title->setText("Bırakma noktaları (deploy_points)");
      scores_->setText("Tıkla: nokta ekle · sürükle: taşı · sağ tık: sil");
      break;
    case WindowMode::Kind::template_cut:
      title->setText(q(fmt::format("Şablon: {}{}", mode_.name,
                                   mode_.subfolder.empty() ? "" : " (" + mode_.subfolder + ")")));
      scores_->setText(q(DRAW_HINT));
      break;
    case WindowMode::Kind::list:
      title->setText("Gereken şablonlar");
      scores_->hide();
      save_button_->hide();
      break;
  }
  side->addWidget(title);
  side->addWidget(scores_);
  side->addWidget(save_button_);
  side->addWidget(list_, 1);
  // With the list hidden nothing else would take up the spare height, so the stretch keeps the
  // title and the button at the top.
  if (mode_.kind == WindowMode::Kind::points) {
    list_->hide();
    side->addStretch(1);
  }

  auto* middle = new QHBoxLayout;
  middle->addWidget(view_, 3);
  middle->addLayout(side, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  resize(1280, 640);

  connect(refresh_button_, &QPushButton::clicked, this, &CaptureWindow::refresh);
  connect(save_button_, &QPushButton::clicked, this, &CaptureWindow::save);
  connect(view_, &ScreenView::hovered, hover_, &QLabel::setText);
  // Connected before the stored points are loaded below, because set_points emits points_changed
  // and that first signal puts the count in the side panel.
  connect(view_, &ScreenView::points_changed, this, &CaptureWindow::update_points_text);
  connect(view_, &ScreenView::selection_changed, this, &CaptureWindow::selection_changed);
  connect(view_, &ScreenView::selection_finished, this, &CaptureWindow::update_scores);
  // Only the interval is set here; showEvent starts the timer and hideEvent stops it, so a hidden
  // window does not poll the device.
  timer_.setInterval(REFRESH_MS);
  connect(&timer_, &QTimer::timeout, this, &CaptureWindow::refresh_if_idle);

  if (mode_.kind == WindowMode::Kind::points) {
    try {
      const auto read = settings::read_drop_points(settings::config_path_in(deps_.program_folder));
      std::vector<cv::Point> points;
      // A settings file without drop points is no error: the view then starts with an empty set.
      if (read.points)
        for (const settings::DropPoint& p : *read.points) points.emplace_back(p.x, p.y);
      view_->set_points(std::move(points));
    } catch (...) {
      status_->setText(q("❌ Ayar dosyası okunamadı: " + error_text()));
    }
  }
  // The first capture does not wait for the timer, nor for the window to be shown.
  refresh();
}

void CaptureWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void CaptureWindow::hideEvent(QHideEvent* event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

CaptureWindow::~CaptureWindow() {
  // A capture still running finds nobody to hand its frame to.
  tasks_->detach();
}

// The request is a flag and not a counter: three calls during one capture lead to a single further
// capture.
void CaptureWindow::refresh() {
  refresh_wanted_ = true;
  start_refresh();
}

void CaptureWindow::refresh_if_idle() {
  // A slow device is not asked again and again: the timer waits for the capture in flight.
  if (!capture_in_flight_) refresh();
}

// Does nothing unless a refresh is wanted and none is running, so it can be called after either
// condition changes. The wanted flag is cleared before the thread starts, so a request made during
// the capture counts as a new one.
void CaptureWindow::start_refresh() {
  if (capture_in_flight_ || !refresh_wanted_) return;
  refresh_wanted_ = false;
  capture_in_flight_ = true;
  // The waiting text appears only while the line is empty; otherwise each timer tick would wipe
  // out the last result or a save message.
  if (status_->text().isEmpty()) status_->setText("⏳ Cihazdan ekran alınıyor…");
  // The thread may outlive the window, so it takes its own folder, link and poster. The raw self
  // pointer is used only inside the posted task, and widgets may be touched only there. Reports
  // are skipped in the points mode, where the list is hidden.
  gui::start_background_thread([link = link_, folder = deps_.program_folder,
                                with_reports = mode_.kind != WindowMode::Kind::points,
                                tasks = tasks_, self = this] {
    // The result travels in a shared_ptr, so copying the task copies a pointer and not the
    // reports.
    auto fetched = std::make_shared<FetchedFrame>(fetch_frame(*link, folder, with_reports));
    tasks->post([self, fetched] { self->show_fetched(std::move(*fetched)); });
  });
}

// Takes the outcome of one fetch. After a failure the old picture stays in the view and only the
// status line changes. The in-flight flag is cleared first, so that a refresh called by a listener
// of refreshed, or the start_refresh at the end, can start at once.
void CaptureWindow::show_fetched(FetchedFrame fetched) {
  capture_in_flight_ = false;
  if (!fetched.frame.empty()) {
    view_->set_frame(fetched.frame);
    status_->setText(q(fmt::format("✅ Cihaz: {}, ekran {}", fetched.serial,
                                   screen_size_text(fetched.frame.size()))));
    if (mode_.kind == WindowMode::Kind::points)
      view_->set_reference_points(default_deploy_points(fetched.frame.cols, fetched.frame.rows));
  } else {
    status_->setText(q(fmt::format(
        "❌ Cihaza ulaşılamadı ({}; aranan adres {}) — BlueStacks'i aç, ADB'yi etkinleştir ve "
        "yeniden dene.",
        fetched.error, fetched.sought)));
  }
  // Reports can be present without a frame; the size handed on is then 0x0. When they are absent
  // the list keeps its earlier lines.
  if (fetched.reports) show_list(*fetched.reports, fetched.frame.size());
  emit refreshed();
  start_refresh();  // one asked for while this one ran
}

void CaptureWindow::show_list(const std::vector<ItemReport>& reports, cv::Size frame_size) {
  const CheckText text = check_text(reports, frame_size);
  list_->clear();
  for (const std::string& line : text.lines) {
    // An item built with the list as its parent adds itself to it and belongs to it, so the clear
    // above also deletes the items of the previous refresh.
    auto* item = new QListWidgetItem(q(line), list_);
    item->setForeground(line_colour(line));
  }
}

void CaptureWindow::update_points_text() {
  if (mode_.kind != WindowMode::Kind::points) return;
  scores_->setText(q(fmt::format("{} nokta · tıkla: ekle · sürükle: taşı · sağ tık: sil",
                                 view_->points().size())));
}

// Runs for each change during a drag and also when a new frame no longer holds the rectangle; in
// that case the drawing hint comes back.
void CaptureWindow::selection_changed() {
  // Scores on their way are for a rectangle no longer on screen.
  ++selection_number_;
  if (!view_->selection()) scores_->setText(q(DRAW_HINT));
}

// Runs when the mouse is let go, so a drag is scored once and not at every step.
void CaptureWindow::update_scores() {
  const auto& selection = view_->selection();
  const cv::Mat& frame = view_->frame();
  if (!selection || frame.empty()) return;
  // Raised before the check as well, so that scores still being made for an earlier rectangle
  // cannot overwrite a refusal.
  ++selection_number_;
  if (const auto problem = rect_problem(*selection, frame.size())) {
    scores_->setText(q("❌ Dikdörtgen kabul edilmedi: " + *problem));
    return;
  }
  scores_->setText("⏳ Skorlar hesaplanıyor…");
  score_wanted_ = true;
  start_scoring();
}

// Scores one rectangle at a time, always the one in the view when the thread starts. If number 5
// is being scored when number 8 is finished, the request waits in score_wanted_; show_scores then
// drops the text of 5 and calls this again for 8.
void CaptureWindow::start_scoring() {
  if (scoring_in_flight_ || !score_wanted_) return;
  score_wanted_ = false;
  const auto& selection = view_->selection();
  if (!selection || view_->frame().empty() || rect_problem(*selection, view_->frame().size()))
    return;  // gone with a frame of another size meanwhile, and said so
  scoring_in_flight_ = true;
  // The frame's pixels are shared, not copied: a new frame replaces the buffer, never writes it.
  gui::start_background_thread([frame = view_->frame(), rect = *view_->selection(),
                                threshold = threshold_of(mode_), folder = deps_.program_folder,
                                number = selection_number_, tasks = tasks_, self = this] {
    std::string text;
    // A failure becomes the text to show, so the post below still follows and scoring_in_flight_
    // is cleared.
    try {
      text = crop_report(frame, rect, threshold, folder);
    } catch (...) {
      text = "❌ Skorlar hesaplanamadı: " + error_text();
    }
    tasks->post([self, number, text] { self->show_scores(number, text); });
  });
}

// The flag is cleared even when the text is dropped as stale, since the waiting rectangle could
// not be scored otherwise.
void CaptureWindow::show_scores(unsigned number, const std::string& text) {
  scoring_in_flight_ = false;
  // Only the scores of the rectangle on screen; a newer one is scored next.
  if (number == selection_number_) scores_->setText(q(text));
  emit scored();
  start_scoring();
}

// In the list mode neither branch applies and nothing is saved.
void CaptureWindow::save() {
  if (mode_.kind == WindowMode::Kind::points) save_points();
  if (mode_.kind == WindowMode::Kind::template_cut) save_template_cut();
}

// Stores the points in device pixels and in the order of their numbers on screen. An empty set is
// refused before the settings file is touched.
void CaptureWindow::save_points() {
  std::vector<settings::DropPoint> points;
  for (const cv::Point& p : view_->points()) points.push_back({p.x, p.y});
  const std::filesystem::path config = settings::config_path_in(deps_.program_folder);
  if (points.empty()) {
    dialogs_->show_error("Hata", "Kaydedilecek nokta yok: ekrana tıklayarak nokta ekle.");
    return;
  }
  try {
    save_drop_points(config, points);
    status_->setText(q(fmt::format("✅ {} bırakma noktası kaydedildi: {}", points.size(),
                                   settings::path_text(config))));
  } catch (const settings::SettingsFileError& e) {
    dialogs_->show_error("Hata",
                         std::string("Ayar dosyası kullanılamıyor, dokunulmadı: ") + e.what());
  }
}

// Checks the rectangle first, then the names, then whether the file exists, so the question about
// replacing is asked only for a cut that could be saved.
void CaptureWindow::save_template_cut() {
  const auto& selection = view_->selection();
  // Copying the Mat shares the pixels and keeps this buffer alive, even if a refresh gives the
  // view a new frame while the question is open.
  const cv::Mat frame = view_->frame();
  if (!selection || frame.empty()) {
    dialogs_->show_error("Hata", "Önce ekranda şablonun dikdörtgenini çiz.");
    return;
  }
  if (const auto problem = rect_problem(*selection, frame.size())) {
    dialogs_->show_error("Hata", "Dikdörtgen kabul edilmedi: " + *problem);
    return;
  }
  // The name becomes a file name: checked here too, whoever opened the window.
  auto name_problem = template_name_problem(mode_.name);
  // An empty subfolder means the template goes directly into the main folder, so only a given one
  // is checked.
  if (!name_problem && !mode_.subfolder.empty()) name_problem = subfolder_problem(mode_.subfolder);
  if (name_problem) {
    dialogs_->show_error("Hata", "Şablon kaydedilmedi: " + *name_problem);
    return;
  }
  const std::filesystem::path path =
      template_file(deps_.program_folder, mode_.subfolder, mode_.name);
  // Stays false when no file was found, so save_template refuses to overwrite one that appears
  // after the check.
  bool replace = false;
  std::error_code error;
  // With an error code, exists answers false on a failed lookup instead of throwing; save_template
  // then reports what really stands in the way.
  if (std::filesystem::exists(path, error)) {
    replace = dialogs_->ask_yes_no(
        "Şablonu değiştir",
        fmt::format("{} zaten var. Değiştirilsin mi? Eski dosya {}.bak olarak saklanır.",
                    settings::path_text(path), path.filename().string()));
    if (!replace) return;
  }
  try {
    const SavedTemplate saved =
        save_template(path, frame(*selection).clone(), frame.size(), replace);
    status_->setText(q(fmt::format("✅ Şablon kaydedildi: {} ({}x{}, {} ekrandan)",
                                   settings::path_text(saved.path), selection->width,
                                   selection->height, screen_size_text(frame.size()))));
  } catch (...) {
    dialogs_->show_error("Hata", "Şablon kaydedilmedi: " + error_text());
  }
  refresh();  // the list with the new file
}

}  // namespace ravelin::capture
