/*
 * Checks over real loopback sockets how the device server drops, refuses, moves, limits and ends
 * connections. The fixture starts a server on a port the system picks; a test connects peers that
 * complete the CNXN exchange, calls one server operation, then watches the old peers and tries new
 * connections. Deadlines and sleeps here use real time, not the fixture's virtual clock.
 */
#include "devsim/device_server.h"

#include <gtest/gtest.h>

#include <thread>

#include "device_fixture.h"
#include "devsim/adb_message.h"
#include "transport_peer.h"

namespace devsim::testing {
namespace {

using namespace std::chrono_literals;

// A TCP client that did the CNXN handshake, or nothing when the port refused or the device
// did not answer.
std::optional<TransportPeer> connect_device(std::uint16_t port) {
  TransportPeer peer;
  peer.socket_ = connect_to_loopback(port);
  if (!peer.socket_.valid()) return std::nullopt;
  peer.connect();
  auto answer = peer.receive(2s);
  if (!answer || answer->command != adb::A_CNXN) return std::nullopt;
  return peer;
}

// Connection attempts until one succeeds or the deadline passes.
std::optional<TransportPeer> connect_within(std::uint16_t port, std::chrono::milliseconds limit) {
  // The clock is checked after an attempt, so even a zero limit gets one try. An attempt begun
  // just before the deadline can overrun it by the 2 s that connect_device waits for an answer.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto peer = connect_device(port)) return peer;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

// Listening on port 0 makes the system choose a free port. Only the number is returned; the probe
// goes out of scope, which is meant to leave the port free for move_to.
std::uint16_t unused_port() {
  Socket probe = listen_on_loopback(0);
  return local_port(probe);
}

class DeviceServerTest : public DeviceFixture {
 protected:
  // Port 0 again, so tests must ask server_.port() for the real number. As a member of the derived
  // class, server_ is destroyed before the device it serves.
  DeviceServerTest() : server_(device_, 0) { server_.start(); }
  DeviceServer server_;
};

TEST_F(DeviceServerTest, DropClosesTheConnectionsAndKeepsListening) {
  auto first = connect_device(server_.port());
  auto second = connect_device(server_.port());
  ASSERT_TRUE(first && second);
  server_.drop_connections();
  EXPECT_TRUE(first->wait_for_close());
  EXPECT_TRUE(second->wait_for_close());
  EXPECT_TRUE(connect_device(server_.port()));
}

TEST_F(DeviceServerTest, OfflineRefusesConnectionsForAWhileThenListensAgain) {
  auto peer = connect_device(server_.port());
  ASSERT_TRUE(peer);
  // Taken before go_offline, so the measured span includes the whole offline period and cannot
  // come out shorter than 0.3 s because of a late start.
  const auto went_offline = std::chrono::steady_clock::now();
  server_.go_offline(0.3);
  EXPECT_TRUE(peer->wait_for_close());
  // A bare connect without the handshake: it tells a closed port from a server that accepts and
  // then stays silent.
  EXPECT_FALSE(connect_to_loopback(server_.port()).valid()) << "the port still accepts";
  auto back = connect_within(server_.port(), 5s);
  ASSERT_TRUE(back);
  EXPECT_GE(std::chrono::steady_clock::now() - went_offline, 300ms);
}

TEST_F(DeviceServerTest, MovePortListensOnTheNewPortOnly) {
  const std::uint16_t old_port = server_.port();
  auto peer = connect_device(old_port);
  ASSERT_TRUE(peer);
  const std::uint16_t new_port = unused_port();
  server_.move_to(new_port);
  EXPECT_EQ(server_.port(), new_port);
  EXPECT_TRUE(peer->wait_for_close());
  EXPECT_FALSE(connect_to_loopback(old_port).valid());
  EXPECT_TRUE(connect_device(new_port));
}

TEST_F(DeviceServerTest, MovePortToATakenPortFailsAndChangesNothing) {
  Socket taken = listen_on_loopback(0);
  const std::uint16_t old_port = server_.port();
  auto peer = connect_device(old_port);
  ASSERT_TRUE(peer);
  EXPECT_THROW(server_.move_to(local_port(taken)), std::runtime_error);
  EXPECT_EQ(server_.port(), old_port);
  // Silence for 50 ms does not by itself show that the connection survived, so closed_ is checked
  // as well.
  EXPECT_FALSE(peer->receive(50ms));
  EXPECT_FALSE(peer->closed_);
  EXPECT_TRUE(connect_device(old_port));
}

TEST_F(DeviceServerTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
  std::vector<TransportPeer> peers;
  for (std::size_t i = 0; i < DeviceServer::MAX_CONNECTIONS; ++i) {
    auto peer = connect_device(server_.port());
    ASSERT_TRUE(peer) << i;
    peers.push_back(std::move(*peer));
  }
  // Connects without connect_device, which returns nothing both for a refused port and for a
  // missing answer. Here the TCP connection must succeed first and then be closed by the server.
  // The peers vector keeps the other connections open, so the limit stays reached.
  TransportPeer extra;
  extra.socket_ = connect_to_loopback(server_.port());
  ASSERT_TRUE(extra.socket_.valid());
  EXPECT_TRUE(extra.wait_for_close());
  peers.pop_back();
  // A freed place can be taken again once the server noticed.
  EXPECT_TRUE(connect_within(server_.port(), 3s));
}

TEST_F(DeviceServerTest, StopEndsEveryConnection) {
  auto peer = connect_device(server_.port());
  ASSERT_TRUE(peer);
  server_.stop();
  EXPECT_TRUE(peer->wait_for_close());
  EXPECT_EQ(server_.connection_count(), 0u);
}

}  // namespace
}  // namespace devsim::testing
