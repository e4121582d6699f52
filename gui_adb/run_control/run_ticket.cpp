/*
 * Settles the race between a stop and a worker with one lock: an engine published first is found
 * by cancel, one that comes later is refused.
 */
#include "gui_adb/run_control/run_ticket.h"

#include <utility>

namespace ravelin::gui {

void RunTicket::cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  // Must follow the release of the lock, since _hold_flag_down takes the same non-recursive mutex.
  _hold_flag_down();
}

bool RunTicket::publish(const std::shared_ptr<RavelinAdb>& engine, EngineSlot& slot) {
  std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  engine_ = engine;
  slot.store(engine);
  return true;
}

LogCallback RunTicket::guard(std::shared_ptr<RunTicket> ticket, LogCallback log) {
  return [ticket = std::move(ticket), log = std::move(log)](std::string_view line) {
    if (ticket->cancelled()) ticket->_hold_flag_down();
    log(line);
  };
}

void RunTicket::_hold_flag_down() {
  std::shared_ptr<RavelinAdb> engine;
  {
    std::lock_guard lock(mutex_);
    engine = engine_.lock();
  }
  if (engine) engine->running = false;
}

}  // namespace ravelin::gui
