#pragma once
// The bodies of the panel's background threads: the worker of one bot run, and the two
// actions of the buttons "🧪 Şimdi Dene" and "🔁 BlueStacks'i Şimdi Yeniden Başlat". Each
// holds its own copies of what it uses, so the window may be gone by the time it ends.
#include <functional>
#include <memory>
#include <string>

#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/panel/task_poster.h"
#include "gui_adb/run_control/run_sequence.h"
#include "gui_adb/run_control/run_steps.h"
#include "gui_adb/run_control/run_ticket.h"

namespace ravelin::gui {

inline constexpr const char* CONNECT_FAILED = run_control::CONNECT_FAILED_PREFIX;
inline constexpr const char* RESTART_FAILED = "❌ Yeniden başlatma hatası: ";
inline constexpr const char* DEFAULT_RESTART_SERIAL = "127.0.0.1:5555";

struct WorkerJob {
  std::shared_ptr<RunSteps> steps;
  std::shared_ptr<RunTicket> ticket;
  std::shared_ptr<EngineSlot> bot;
  EngineSettings settings;
  std::string serial;
  LogCallback log;  // the panel's; safe after the panel is gone
  std::shared_ptr<TaskPoster> gui;
  // GUI thread tasks, posted in this order when the worker ends, whatever the outcome.
  std::function<void()> enable_start;
  std::function<void()> disable_stop;
};

// Connect, build the engine and publish it in `bot`, run it; every failure is one log line.
// A cancelled ticket ends the worker before its engine is built or run.
void run_bot_worker(WorkerJob job);

// The panel's own restart, when there is no engine: launch the player (whether or not it
// runs), connect, and launch the game when it is not running. Errors pass to the caller.
void restart_without_engine(RunSteps& steps, const std::string& serial, const LogCallback& log);

// Runs `action`, logging any error it raises as the restart's failure line.
void run_restart_action(const std::function<void()>& action, const LogCallback& log);

}  // namespace ravelin::gui
