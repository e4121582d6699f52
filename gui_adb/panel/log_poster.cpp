#include "gui_adb/panel/log_poster.h"

#include <QMetaObject>
#include <QObject>

namespace ravelin::gui {

LogPoster::LogPoster(QObject* receiver, std::function<void(const std::string&)> append)
    : receiver_(receiver), append_(std::move(append)) {}

void LogPoster::post(std::string_view message) {
  // Holding the lock while posting keeps detach() from letting the receiver go mid-call.
  std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) return;
  QMetaObject::invokeMethod(
      receiver_, [append = append_, line = std::string(message)] { append(line); },
      Qt::QueuedConnection);
}

void LogPoster::detach() {
  std::lock_guard lock(mutex_);
  receiver_ = nullptr;
}

}  // namespace ravelin::gui
