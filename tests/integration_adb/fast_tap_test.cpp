// Taps through the real server onto devsim's touchscreen: written frames where the node is
// writable, `input tap` where it is not, and the same points land either way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adb_bridge/touch_probe.h"
#include "tests/integration_adb/link_fixture.h"
#include "tests/support/scripted_random.h"

namespace ravelin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct TouchSetup {
  const char* name;
  std::vector<std::string> touch_args;
  bool fast;
};

TEST_F(AdbLinkTest, TapsLandWhereMeantOnEitherTapPath) {
  start_server();
  const TouchSetup setups[] = {
      {"type B, writable", {"--touch-node", "5", "--touch-x", "-8:4095", "--touch-writable"}, true},
      {"type A, writable, turned",
       {"--touch-type", "a", "--touch-y", "3:2050", "--rotation", "1", "--touch-writable"},
       true},
      {"not writable", {"--touch-node", "5"}, false},
  };
  const std::vector<std::pair<int, int>> points = {{0, 0}, {1599, 899}, {800, 450}, {13, 877}};
  for (const TouchSetup& setup : setups) {
    SCOPED_TRACE(setup.name);
    DevsimSettings settings;
    settings.adb_port = free_even_port();
    settings.extra_args = {"--speed", "20"};
    settings.extra_args.insert(settings.extra_args.end(), setup.touch_args.begin(),
                               setup.touch_args.end());
    devsim_.reset();
    devsim_ = std::make_unique<DevsimProcess>(RAVELIN_DEVSIM_PATH, settings);

    auto random = std::make_shared<ScriptedRandom>();
    for (std::size_t i = 0; i < 2 * points.size(); ++i) random->push_int(0);  // no jitter
    auto b = bridge(devsim().serial(), BridgeDeps{nullptr, random});          // connects the device

    TapPathReport report = probe_tap_path("127.0.0.1", server_->port(), devsim().serial());
    EXPECT_EQ(report.fast, setup.fast) << report.description;
    EXPECT_THAT(report.description,
                StartsWith(setup.fast ? "tap path: written touch events" : "tap path: input tap"));
    EXPECT_THAT(report.description, HasSubstr("Android 9, ABI x86_64"));
    for (auto [x, y] : points) b->tap(x, y);

    auto taps = devsim().events("tap");
    ASSERT_EQ(taps.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(taps[i]["x"], points[i].first) << i;
      EXPECT_EQ(taps[i]["y"], points[i].second) << i;
      EXPECT_EQ(taps[i].value("source", "input"), setup.fast ? "touchscreen" : "input") << i;
    }
    // The probe's and the bridge's health checks each dropped one tap outside the display.
    EXPECT_EQ(devsim().events("touch_dropped").size(), setup.fast ? 2u : 0u);
  }
}

}  // namespace
}  // namespace ravelin::testing
