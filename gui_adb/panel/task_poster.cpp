#include "gui_adb/panel/task_poster.h"

#include <QMetaObject>
#include <QObject>

namespace ravelin::gui {

TaskPoster::TaskPoster(QObject* receiver) : receiver_(receiver) {}

void TaskPoster::post(std::function<void()> task) {
  // Posting under the lock keeps detach() from letting the receiver go mid-call.
  std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) return;
  QMetaObject::invokeMethod(
      receiver_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void TaskPoster::detach() {
  std::lock_guard lock(mutex_);
  receiver_ = nullptr;
}

}  // namespace ravelin::gui
