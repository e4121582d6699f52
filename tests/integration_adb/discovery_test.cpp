// Finding the device: the preferred serial, the port scan, and no device at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/integration_adb/link_fixture.h"

namespace ravelin::testing {
namespace {

TEST_F(AdbLinkTest, PortScanFindsTheDeviceOnAnotherEmulatorPort) {
  ASSERT_TRUE(ports_free(5555, 5575));
  start_server(/*scan_emulator_ports=*/true);
  start_devsim(5575);
  auto b = bridge("127.0.0.1:5555");
  EXPECT_EQ(b->current_serial(), "127.0.0.1:5575");
  EXPECT_EQ(b->width, 1600);
  EXPECT_EQ(b->height, 900);
  EXPECT_TRUE(b->is_device_alive());
}

TEST_F(AdbLinkTest, PreferredSerialIsUsedWhenItAnswers) {
  start_server();
  int port = free_even_port();
  start_devsim(port, 1280, 720);
  auto b = bridge(devsim().serial());
  EXPECT_EQ(b->current_serial(), devsim().serial());
  EXPECT_EQ(b->width, 1280);
  EXPECT_EQ(b->height, 720);
}

TEST_F(AdbLinkTest, NoDeviceAnywhereIsTheBridgesError) {
  ASSERT_TRUE(ports_free(5555, 5585));
  start_server();
  try {
    bridge("127.0.0.1:5555");
    FAIL() << "a bridge came up without a device";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "ADB cihazı bulunamadı. BlueStacks açık ve Android Hata Ayıklama etkin mi "
                 "kontrol et.");
  }
}

}  // namespace
}  // namespace ravelin::testing
