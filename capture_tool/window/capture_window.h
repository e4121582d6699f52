#pragma once
// The capture tool's window: the live screen with the drop points or a template's rectangle,
// and the list of every template the engine needs with how each fares on the current frame.
#include <memory>
#include <optional>
#include <string>

#include <QTimer>
#include <QWidget>

#include "adb_bridge/adb_bridge.h"
#include "capture_tool/scripted_commands.h"
#include "capture_tool/window/frame_fetch.h"
#include "gui_adb/panel/dialogs.h"
#include "gui_adb/panel/task_poster.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace ravelin::capture {

class ScreenView;

struct WindowMode {
  enum class Kind { list, points, template_cut };
  Kind kind = Kind::list;
  std::string name;       // template_cut
  std::string subfolder;  // template_cut
};

inline constexpr int REFRESH_MS = 1000;

class CaptureWindow : public QWidget {
  Q_OBJECT

 public:
  // Null dialogs: the real message boxes.
  CaptureWindow(ToolDeps deps, WindowMode mode, std::shared_ptr<gui::Dialogs> dialogs,
                QWidget* parent = nullptr);
  ~CaptureWindow() override;

  // Asks the device for a new frame, away from the GUI thread; one capture runs at a time, and a
  // refresh asked for meanwhile follows it. On failure the status line says why and the next
  // refresh tries to connect again.
  void refresh();
  // Whether a refresh is running or waiting to run.
  bool refreshing() const { return capture_in_flight_ || refresh_wanted_; }
  // Whether the scores of the drawn rectangle are being made, also away from the GUI thread.
  bool scoring() const { return scoring_in_flight_ || score_wanted_; }
  void save();

  ScreenView* screen_view() const { return view_; }
  QLabel* status_label() const { return status_; }
  QLabel* scores_label() const { return scores_; }
  QListWidget* template_list() const { return list_; }
  QPushButton* save_button() const { return save_button_; }
  QPushButton* refresh_button() const { return refresh_button_; }
  QTimer& refresh_timer() { return timer_; }

 signals:
  // A refresh has ended: the frame, the status line and the list show its outcome.
  void refreshed();
  // A rectangle's scores have been made (shown when it is still the one on screen).
  void scored();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh_if_idle();
  void start_refresh();
  void show_fetched(FetchedFrame fetched);
  void show_list(const std::vector<ItemReport>& reports, cv::Size frame_size);
  void selection_changed();
  void update_scores();
  void start_scoring();
  void show_scores(unsigned number, const std::string& text);
  void update_points_text();
  void save_points();
  void save_template_cut();

  ToolDeps deps_;
  WindowMode mode_;
  std::shared_ptr<gui::Dialogs> dialogs_;
  std::shared_ptr<DeviceLink> link_;  // shared with the capture in flight, which may outlive us
  std::shared_ptr<gui::TaskPoster> tasks_;
  bool capture_in_flight_ = false;
  bool refresh_wanted_ = false;
  bool scoring_in_flight_ = false;
  bool score_wanted_ = false;
  unsigned selection_number_ = 0;  // counts the rectangles drawn
  ScreenView* view_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* hover_ = nullptr;
  QLabel* scores_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* refresh_button_ = nullptr;
  QTimer timer_;
};

}  // namespace ravelin::capture
