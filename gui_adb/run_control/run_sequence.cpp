/*
 * Chains the caller's steps inside one try block, so an error from connecting, building or running
 * ends as a logged line and false.
 */
#include "gui_adb/run_control/run_sequence.h"

#include <exception>
#include <utility>

#include "platform/error_message.h"

namespace ravelin::run_control {

bool connect_build_run(const RunSequence& sequence, const LogCallback& log) {
  try {
    std::unique_ptr<AdbBridge> bridge = sequence.connect();
    // Returning here destroys the bridge, which nothing else owns yet.
    if (sequence.stopped_while_connecting && sequence.stopped_while_connecting()) return true;
    std::shared_ptr<RavelinAdb> engine = sequence.build_engine(std::move(bridge));
    if (sequence.keep_engine(engine)) sequence.run_engine(*engine);
    return true;
  } catch (...) {
    log(CONNECT_FAILED_PREFIX + message_of(std::current_exception()));
    return false;
  }
}

}  // namespace ravelin::run_control
