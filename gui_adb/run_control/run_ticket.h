#pragma once
// One accepted Start. Stop cancels the ticket of the run it belongs to, which reaches that
// run's worker wherever it is: before its engine exists, between building and running it, or
// in the moment before the engine's run loop raises its own run flag.
#include <atomic>
#include <memory>
#include <mutex>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin::gui {

// The panel's `bot`, kept where a worker can still reach it after the panel is gone.
using EngineSlot = std::atomic<std::shared_ptr<RavelinAdb>>;

class RunTicket {
 public:
  explicit RunTicket(int run_id) : id(run_id) {}

  // GUI thread.
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

  // Worker: unless cancelled, makes `engine` this run's and stores it in `slot`, and says so.
  // Done under the ticket's lock, so an engine of a run already stopped never replaces a
  // newer run's engine in the slot.
  bool publish(const std::shared_ptr<RavelinAdb>& engine, EngineSlot& slot);

  // The engine's own log callback: `log`, and once the run is cancelled, the engine's run flag
  // cleared again at each line. The run loop raises the flag before its first line, so a Stop
  // that came just before that still ends the run at once.
  static LogCallback guard(std::shared_ptr<RunTicket> ticket, LogCallback log);

  const int id;

 private:
  void _hold_flag_down();

  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::weak_ptr<RavelinAdb> engine_;  // weak: the engine owns the guard that points here
};

}  // namespace ravelin::gui
