#include "gui_adb/panel/background_threads.h"

#include <atomic>
#include <thread>
#include <utility>

namespace ravelin::gui {
namespace {

std::atomic<int> alive{0};

}  // namespace

void start_background_thread(std::function<void()> task) {
  ++alive;
  try {
    std::thread([task = std::move(task)]() mutable {
      {
        // Moved out so that its captures die inside this scope, not with the thread object.
        std::function<void()> body = std::move(task);
        body();
      }
      --alive;
    }).detach();
  } catch (...) {
    --alive;
    throw;
  }
}

int background_threads_alive() { return alive.load(); }

}  // namespace ravelin::gui
