#pragma once
// Hands tasks from any thread to the GUI thread's event loop, in the order they were posted by
// each thread. Once detached (the window is going), posting does nothing, so a thread that
// ends after the window never reaches a widget.
#include <functional>
#include <mutex>

class QObject;

namespace ravelin::gui {

class TaskPoster {
 public:
  // The tasks run on the thread of `receiver`; those still queued go with it.
  explicit TaskPoster(QObject* receiver);

  void post(std::function<void()> task);
  // GUI thread, before the receiver goes.
  void detach();

 private:
  std::mutex mutex_;
  QObject* receiver_;
};

}  // namespace ravelin::gui
