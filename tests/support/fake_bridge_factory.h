#pragma once
// The bridge factory of a program under test over the fake client: every bridge it makes talks
// to the devices of `state` and waits on `clock`.
#include <memory>
#include <string>

#include "adb_bridge/adb_bridge.h"
#include "bot_engine_adb/emulator_control.h"
#include "platform/clock.h"
#include "tests/support/fake_adb_client.h"

namespace ravelin::testing {

inline BridgeFactory fake_bridge_factory(std::shared_ptr<FakeAdbState> state,
                                         std::shared_ptr<Clock> clock) {
  return [state = std::move(state), clock = std::move(clock)](const std::string& serial) {
    return std::make_unique<AdbBridge>(std::make_unique<FakeAdbClient>(state), serial,
                                       BridgeDeps{clock, nullptr});
  };
}

}  // namespace ravelin::testing
