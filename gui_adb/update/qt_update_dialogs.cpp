/*
 * The dialogs run on the caller's thread without a running event loop: message boxes block in
 * their own loop, and the progress window handles events inside each update() call. One hidden
 * window is the parent of them all. A cancel click is therefore noticed only when the download
 * calls update(), whose false result asks it to stop.
 */
#include "gui_adb/update/qt_update_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include "gui_adb/update/download_progress_text.h"
#include "gui_adb/update/plain_message_box.h"

namespace ravelin::update {
namespace {

// Repainting the texts for every piece of a fast download would cost more than the download.
constexpr qint64 TEXT_REFRESH_MS = 100;

class QtDownloadProgress final : public DownloadProgress {
 public:
  QtDownloadProgress(QWidget* owner, std::uint64_t total)
      : dialog_(new QProgressDialog(owner)), total_(total) {
    // The dialog takes ownership of this label, which replaces its default one so that the text
    // format can be fixed.
    auto* label = new QLabel(dialog_);
    label->setTextFormat(Qt::PlainText);
    dialog_->setLabel(label);
    dialog_->setWindowTitle(QString::fromUtf8(PROGRESS_TITLE));
    dialog_->setCancelButtonText(QString::fromUtf8(PROGRESS_CANCEL));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setRange(0, 100);
    // Without these two, reaching 100 would reset and hide the window before its owner destroys
    // it.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // Qt would otherwise wait a few seconds before showing the window.
    dialog_->setMinimumDuration(0);
    show_texts(0);
    dialog_->show();
    QCoreApplication::processEvents();
    shown_.start();
  }

  ~QtDownloadProgress() override { delete dialog_.data(); }
  QtDownloadProgress(const QtDownloadProgress&) = delete;
  QtDownloadProgress& operator=(const QtDownloadProgress&) = delete;

  bool update(std::uint64_t received) override {
    if (dialog_.isNull()) return false;
    // A piece arriving 40 ms after the last repaint leaves the texts alone; one at 100 ms
    // repaints. The final count is shown without waiting, and an unchanged count is not repainted.
    if (received != last_received_ && (shown_.elapsed() >= TEXT_REFRESH_MS || received >= total_)) {
      show_texts(received);
      shown_.restart();
    }
    QCoreApplication::processEvents();
    // Tested again because the events just handled may have destroyed the dialog.
    return !dialog_.isNull() && !dialog_->wasCanceled();
  }

 private:
  void show_texts(std::uint64_t received) {
    last_received_ = received;
    dialog_->setLabelText(QString::fromStdString(download_progress_text(received, total_)));
    dialog_->setValue(download_percent(received, total_));
  }

  // Turns null if the parent window deletes the dialog first, so the destructor does not delete it
  // twice.
  QPointer<QProgressDialog> dialog_;
  std::uint64_t total_;
  std::uint64_t last_received_ = 0;
  QElapsedTimer shown_;
};

}  // namespace

QtUpdateDialogs::QtUpdateDialogs() : owner_(std::make_unique<QMainWindow>()) {}

QtUpdateDialogs::~QtUpdateDialogs() = default;

bool QtUpdateDialogs::ask_yes_no(const std::string& title, const std::string& text) {
  return gui::ask_plain_question(owner_.get(), QString::fromStdString(title),
                                 QString::fromStdString(text));
}

void QtUpdateDialogs::show_error(const std::string& title, const std::string& text) {
  gui::show_plain_error(owner_.get(), QString::fromStdString(title), QString::fromStdString(text));
}

std::unique_ptr<DownloadProgress> QtUpdateDialogs::show_progress(std::uint64_t total) {
  return std::make_unique<QtDownloadProgress>(owner_.get(), total);
}

std::unique_ptr<UpdateDialogs> open_qt_update_dialogs() {
  return std::make_unique<QtUpdateDialogs>();
}

}  // namespace ravelin::update
