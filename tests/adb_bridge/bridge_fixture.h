#pragma once
// A bridge over the fake ADB client, with virtual time and scripted chance.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adb_bridge/adb_bridge.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_random.h"

namespace ravelin::testing {

inline constexpr const char* PREFERRED = "127.0.0.1:5555";

class BridgeTest : public ::testing::Test {
 protected:
  std::unique_ptr<AdbBridge> make_bridge(const std::string& serial = PREFERRED) {
    return std::make_unique<AdbBridge>(std::make_unique<FakeAdbClient>(adb), serial,
                                       BridgeDeps{clock, random});
  }

  // A bridge on a device at PREFERRED, with the record of its construction cleared.
  std::unique_ptr<AdbBridge> connected_bridge(DisplaySize size = {1600, 900}) {
    adb->add_device(PREFERRED, size);
    auto bridge = make_bridge();
    adb->clear_calls();
    return bridge;
  }

  std::vector<AdbOp> ops() const {
    std::vector<AdbOp> out;
    for (const auto& c : adb->calls()) out.push_back(c.op);
    return out;
  }

  // The connects of the reconnect path (3.0 s), as opposed to those of a resolution.
  std::size_t reconnect_count() const {
    std::size_t n = 0;
    for (const auto& c : adb->calls_of(AdbOp::connect))
      if (c.timeout_s == 3.0) ++n;
    return n;
  }

  std::shared_ptr<FakeAdbState> adb = std::make_shared<FakeAdbState>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
};

// The 31 scan addresses of `host`, in order, up to and including `last_port`.
inline std::vector<std::string> scan_addresses(const std::string& host, int last_port = 5585) {
  std::vector<std::string> out;
  for (int port = 5555; port <= last_port; ++port) out.push_back(host + ":" + std::to_string(port));
  return out;
}

}  // namespace ravelin::testing
