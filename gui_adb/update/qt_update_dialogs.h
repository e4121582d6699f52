#pragma once
// The update check's dialogs as Qt message boxes and a progress window, owned by a main window
// that is never shown.
#include <memory>

#include "gui_adb/update/update_check.h"

class QWidget;

namespace ravelin::update {

class QtUpdateDialogs final : public UpdateDialogs {
 public:
  // A QApplication must exist.
  QtUpdateDialogs();
  ~QtUpdateDialogs() override;
  QtUpdateDialogs(const QtUpdateDialogs&) = delete;
  QtUpdateDialogs& operator=(const QtUpdateDialogs&) = delete;

  bool ask_yes_no(const std::string& title, const std::string& text) override;
  void show_error(const std::string& title, const std::string& text) override;
  // A window-modal progress window with bytes, percentage and a cancel button. It handles the
  // toolkit's events on each update, so it repaints and sees the button while the download
  // holds the main thread.
  std::unique_ptr<DownloadProgress> show_progress(std::uint64_t total) override;

  QWidget* owner() const { return owner_.get(); }

 private:
  std::unique_ptr<QWidget> owner_;
};

std::unique_ptr<UpdateDialogs> open_qt_update_dialogs();

}  // namespace ravelin::update
