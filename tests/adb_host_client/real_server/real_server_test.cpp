/*
 * Runs the host client against a real adb server to check that its replies are understood as they
 * really arrive. Each test gets a new server and client from the fixture, with the emulator scan
 * off so that the device list starts empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adb_bridge/host_client.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"

namespace ravelin {
namespace {

using ::testing::HasSubstr;

class RealAdbServer : public ::testing::Test {
 protected:
  // Members are built in this order, since the client needs the server's port, and destroyed in
  // reverse, so the client goes first.
  testing::PrivateAdbServer server{/*scan_emulator_ports=*/false};
  std::unique_ptr<AdbClient> client = make_host_client("127.0.0.1", server.port());
};

TEST_F(RealAdbServer, ListsNoDevicesWhenNoneIsThere) {
  EXPECT_TRUE(client->list_devices().empty());
}

TEST_F(RealAdbServer, ConnectToAClosedPortReturnsTheFailureText) {
  std::string address = "127.0.0.1:" + std::to_string(testing::free_local_port());
  std::string answer;
  // A refused device connection is an answer with text, not an exception.
  ASSERT_NO_THROW(answer = client->connect(address, 5.0));
  EXPECT_THAT(answer, HasSubstr("failed to connect"));
  EXPECT_THAT(answer, HasSubstr(address));
  EXPECT_TRUE(client->list_devices().empty());
}

TEST_F(RealAdbServer, UnknownSerialIsReportedByTheServer) {
  // Getting the device object is outside the try block: the unknown serial has to surface at the
  // first command.
  auto device = client->device("127.0.0.1:1");
  try {
    device->shell("echo hi");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("device '127.0.0.1:1' not found"));
  }
}

}  // namespace
}  // namespace ravelin
