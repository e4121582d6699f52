#pragma once
// The steps of a bot run once its settings are known, shared by the panel's worker and the
// headless run: connect, build the engine on that connection, run it. The two differ only in
// how a stop reaches a run that has no engine yet, which the two gates carry.
#include <functional>
#include <memory>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin::run_control {

inline constexpr const char* CONNECT_FAILED_PREFIX = "❌ Bağlantı kurulamadı: ";

struct RunSequence {
  std::function<std::unique_ptr<AdbBridge>()> connect;
  std::function<std::shared_ptr<RavelinAdb>(std::unique_ptr<AdbBridge>)> build_engine;
  // Returns when the run has ended.
  std::function<void(RavelinAdb&)> run_engine;
  // Asked once connected; true: stopped while connecting, and nothing is built. Empty: the
  // engine is built whatever came meanwhile.
  std::function<bool()> stopped_while_connecting;
  // Takes the built engine; false: stopped before its run, which then does not start.
  std::function<bool(const std::shared_ptr<RavelinAdb>&)> keep_engine;
};

// False after an error on the way, the run's own included, which is logged as the one line
// CONNECT_FAILED_PREFIX + its message. A stop at either gate is no error.
bool connect_build_run(const RunSequence& sequence, const LogCallback& log);

}  // namespace ravelin::run_control
