#pragma once
// Threads of a bot run and of the action buttons: detached, so they never keep the program
// alive, and counted, so the program's end and the tests can tell whether any is left.
#include <functional>

namespace ravelin::gui {

// Runs `task` on a new detached thread. Everything the task holds is released before the
// thread counts as finished.
void start_background_thread(std::function<void()> task);

// Threads started above that have not finished yet.
int background_threads_alive();

}  // namespace ravelin::gui
