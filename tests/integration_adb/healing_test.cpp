// Faults of the device mid-run, healed by the bridge's reconnect. The bridge runs on the real
// clock here: the ADB server needs real time to notice a dropped device.
#include <opencv2/core.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/integration_adb/link_fixture.h"

namespace ravelin::testing {
namespace {

TEST_F(AdbLinkTest, DroppedConnectionIsHealedByReconnect) {
  start_server();
  start_devsim(free_even_port());
  cv::Mat reference = devsim().reference_frame();
  auto b = bridge(devsim().serial());
  ASSERT_TRUE(same_pixels(b->screenshot(), reference));

  auto links_before = devsim().events("connection_up").size();
  ASSERT_EQ(devsim().control("drop-adb"), "ok");
  EXPECT_TRUE(same_pixels(b->screenshot(), reference));
  EXPECT_GT(devsim().events("connection_up").size(), links_before);
  b->tap(50, 60);
  EXPECT_EQ(devsim().events("tap").size(), 1u);
  EXPECT_EQ(b->current_serial(), devsim().serial());
}

TEST_F(AdbLinkTest, MovedPortIsFoundAgainByReconnect) {
  ASSERT_TRUE(ports_free(5555, 5566));
  start_server();
  start_devsim(5560);
  cv::Mat reference = devsim().reference_frame();
  auto b = bridge("127.0.0.1:5560");
  ASSERT_TRUE(same_pixels(b->screenshot(), reference));

  ASSERT_EQ(devsim().control("move-port 5566"), "ok");
  EXPECT_TRUE(same_pixels(b->screenshot(), reference));
  EXPECT_EQ(b->current_serial(), "127.0.0.1:5566");
}

}  // namespace
}  // namespace ravelin::testing
