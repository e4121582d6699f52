#pragma once
// Hands log lines from any thread to the GUI thread's event loop. Lines posted by one thread
// arrive in the order they were posted; once detached, posting does nothing.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class QObject;

namespace ravelin::gui {

class LogPoster {
 public:
  // `append` runs on the thread of `receiver`, one queued call per line.
  LogPoster(QObject* receiver, std::function<void(const std::string&)> append);

  void post(std::string_view message);
  // GUI thread, before the receiver goes: lines still queued are dropped with it.
  void detach();

 private:
  std::mutex mutex_;
  QObject* receiver_;
  std::function<void(const std::string&)> append_;
};

}  // namespace ravelin::gui
