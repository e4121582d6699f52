// Finding the device: the preferred serial, the port scan, and no device at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <mutex>

#include "adb_bridge/emulator.h"
#include "adb_bridge/host_client.h"
#include "tests/integration_adb/link_fixture.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {
namespace {

// The real client, with the addresses it was asked to connect to kept.
class RecordingClient final : public AdbClient {
 public:
  // Takes ownership of the inner client, which must not be null, since the calls are forwarded to
  // it unchecked.
  explicit RecordingClient(std::unique_ptr<AdbClient> inner) : inner_(std::move(inner)) {}
  std::string connect(const std::string& address, double timeout_s) override {
    {
      // The lock covers only the list, not the inner connect, which may last up to its timeout.
      // The address is noted before the attempt, so one that fails is kept too.
      std::lock_guard lock(mutex_);
      connects_.push_back(address);
    }
    return inner_->connect(address, timeout_s);
  }
  std::vector<DeviceEntry> list_devices() override { return inner_->list_devices(); }
  std::shared_ptr<AdbDevice> device(const std::string& serial) override {
    return inner_->device(serial);
  }
  // Returns a copy made under the lock, so the caller can compare it while further connects are
  // recorded.
  std::vector<std::string> connects() const {
    std::lock_guard lock(mutex_);
    return connects_;
  }

 private:
  std::unique_ptr<AdbClient> inner_;
  mutable std::mutex mutex_;
  std::vector<std::string> connects_;
};

TEST_F(AdbLinkTest, TheEmulatorsOwnPortOutsideTheScanIsFoundWithoutTheScan) {
  start_server();
  // Drawn again while it falls in 5555-5585, so that a scan of those ports could not be what finds
  // the device.
  int port = free_even_port();
  while (port >= 5555 && port <= 5585) port = free_even_port();
  start_devsim(port);
  TempFolder temp;
  // As BlueStacks writes it, with a second instance whose port must not be taken.
  write_file(temp / "bluestacks.conf",
             "bst.instance.Pie64_1.status.adb_port=\"5565\"\r\n"
             "bst.instance.Pie64.status.adb_port=\"" +
                 std::to_string(port) +
                 "\"\r\n"
                 "bst.instance.Pie64.status.ip_addr_prefix_len=\"24\"\r\n");
  ::setenv(BLUESTACKS_CONF_OVERRIDE, (temp / "bluestacks.conf").c_str(), 1);
  // The reference is taken before the move. Moving the unique_ptr leaves the object where it is,
  // so the list stays readable while the bridge keeps its client.
  auto recording = std::make_unique<RecordingClient>(client());
  RecordingClient& seen = *recording;
  AdbBridge b(std::move(recording), "127.0.0.1:5555");
  ::unsetenv(BLUESTACKS_CONF_OVERRIDE);

  EXPECT_EQ(b.current_serial(), "127.0.0.1:" + std::to_string(port));
  // The exact list matters: the preferred address first, then the configured port, and neither the
  // second instance's 5565 nor a scanned port.
  EXPECT_EQ(seen.connects(),
            (std::vector<std::string>{"127.0.0.1:5555", "127.0.0.1:" + std::to_string(port)}));
  EXPECT_TRUE(b.is_device_alive());
}

TEST_F(AdbLinkTest, PortScanFindsTheDeviceOnAnotherEmulatorPort) {
  // A foreign device on one of these ports could be picked up instead of the one on 5575.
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
  // A size other than the fixture's default 1600x900, so the bridge's width and height must come
  // from this device.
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
    // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
    FAIL() << "a bridge came up without a device";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "ADB cihazı bulunamadı. BlueStacks açık ve Android Hata Ayıklama etkin mi "
                 "kontrol et.");
  }
}

}  // namespace
}  // namespace ravelin::testing
