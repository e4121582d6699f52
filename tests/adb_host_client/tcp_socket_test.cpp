/*
 * Checks deadlines and socket life cycle against a small fake server whose handler scripts the
 * peer's side. Each read has its own deadline, and the outcomes stay distinct: data, zero at the
 * peer's close, SocketTimeout, or a logic error on a closed socket.
 */
#include "platform/tcp_socket.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/adb_host_client/fake_adb_server.h"

namespace ravelin::platform {
namespace {

TEST(DeadlineAfter, RejectsUnusableSpansAndCapsHugeOnes) {
  for (double bad : {-0.001, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(deadline_after(bad), std::invalid_argument) << bad;
  }
  // A span of 1e300 seconds does not fit the clock's ticks, so it is held at about a day; the
  // lower bound shows that it did not wrap.
  auto far = deadline_after(1e300) - std::chrono::steady_clock::now();
  EXPECT_LE(far, std::chrono::hours(24) + std::chrono::seconds(1));
  EXPECT_GT(far, std::chrono::hours(23));
}

TEST(TcpSocket, RejectsPortsOutOfRange) {
  // The values just outside the valid range 1 to 65535, and a negative one.
  for (int port : {0, -1, 65536}) {
    EXPECT_THROW(TcpSocket::connect("127.0.0.1", port, deadline_after(1)), std::invalid_argument)
        << port;
  }
}

TEST(TcpSocket, ReadUpToStopsAtThePeersClose) {
  testing::FakeAdbServer server([](testing::FakeConnection& c, int) { c.send("hello"); });
  auto socket = TcpSocket::connect("127.0.0.1", server.port(), deadline_after(2));
  char buffer[16] = {};
  // The buffer has room for 16 bytes, but the peer sends 5 and closes, so the short count is a
  // normal result. The next read gives 0.
  EXPECT_EQ(socket.read_up_to(buffer, sizeof buffer, deadline_after(2)), 5u);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(socket.read_some(buffer, sizeof buffer, deadline_after(2)), 0u);
}

TEST(TcpSocket, MovedFromSocketIsClosed) {
  // The peer stays connected and silent. If it closed, the last read would see the end of the
  // stream instead of timing out.
  testing::FakeAdbServer server([](testing::FakeConnection& c, int) { c.wait_for_client_close(); });
  auto a = TcpSocket::connect("127.0.0.1", server.port(), deadline_after(2));
  TcpSocket b = std::move(a);
  EXPECT_FALSE(a.is_open());
  EXPECT_TRUE(b.is_open());
  char c = 0;
  EXPECT_THROW(a.read_some(&c, 1, deadline_after(1)), std::logic_error);
  EXPECT_THROW(b.read_some(&c, 1, deadline_after(0.05)), SocketTimeout);
}

}  // namespace
}  // namespace ravelin::platform
