/*
 * Plays the ADB peer against a simulated device and checks, message by message, how the device
 * answers the handshake, runs services on streams and ends a connection. Each test builds a
 * ConnectionPair on the fixture's device_ and, except where a bad start is the point, exchanges
 * CNXN before anything else, because streams are accepted only after it. A stream then goes
 * through OPEN, the device's OKAY, WRTE messages that each wait for the peer's OKAY, and CLSE.
 * Some tests also read the events file at events_path_ to see what the device logged.
 */
#include "devsim/adb_connection.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "devsim/screencap.h"
#include "transport_peer.h"

namespace devsim::testing {
namespace {

using namespace std::chrono_literals;
using adb::Message;

// Helpers for the peer's half of a stream. In both directions arg0 is the sender's stream id and
// arg1 the receiver's, so ids swap places between what is sent and what is expected back.
class AdbConnectionTest : public DeviceFixture {
 protected:
  // Opens `service` as stream `remote_id` and returns the device's stream id.
  std::uint32_t open(TransportPeer& peer, std::uint32_t remote_id, const std::string& service) {
    // The service name travels with a terminating NUL. The next message must be the OKAY, so this
    // helper suits only moments when no other stream can write; the concurrent test sends its
    // second OPEN by hand for that reason.
    peer.send({adb::A_OPEN, remote_id, 0, service + '\0'});
    auto answer = peer.receive();
    EXPECT_TRUE(answer);
    // The failure is already recorded; 0 is returned because it is never a valid stream id, and
    // going on would dereference an empty answer.
    if (!answer) return 0;
    EXPECT_EQ(adb::command_name(answer->command), "OKAY");
    EXPECT_EQ(answer->arg1, remote_id);
    EXPECT_NE(answer->arg0, 0u);
    return answer->arg0;
  }

  // Acknowledges every WRTE of the stream and returns its bytes once the device closes it.
  std::string read_stream(TransportPeer& peer, std::uint32_t local, std::uint32_t remote) {
    std::string data;
    while (auto message = peer.receive()) {
      EXPECT_EQ(message->arg0, local);
      EXPECT_EQ(message->arg1, remote);
      if (message->command == adb::A_CLSE) return data;
      EXPECT_EQ(adb::command_name(message->command), "WRTE");
      data += message->payload;
      // Without this OKAY the device would hold back its next WRTE and the loop would run out of
      // messages before the CLSE.
      peer.send({adb::A_OKAY, remote, local, ""});
    }
    // Reached only when receive() yields nothing before a CLSE; the bytes so far are still
    // returned, so the caller's comparison shows how far the stream got.
    ADD_FAILURE() << "the stream did not end";
    return data;
  }

  // Redraws the picture from the same size and seed instead of storing a reference, so a capture
  // can be compared byte for byte.
  std::string expected_raw_capture() {
    return encode_raw_capture(draw_test_pattern(WIDTH, HEIGHT, SEED));
  }
};

TEST_F(AdbConnectionTest, AnswersTheServersConnectWithAnOnlineDeviceBanner) {
  ConnectionPair pair(device_);
  pair.peer.connect(256 * 1024);
  auto answer = pair.peer.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(adb::command_name(answer->command), "CNXN");
  // Version 0x01000001 is the first in which payload checksums are skipped, hence the zero
  // checksum below despite a non-empty banner.
  EXPECT_EQ(answer->arg0, 0x01000001u);
  EXPECT_EQ(answer->arg1, 1u << 20);
  EXPECT_EQ(answer->checksum, 0u);
  const std::string& banner = answer->payload;
  EXPECT_TRUE(banner.starts_with("device::ro.product.name=")) << banner;
  EXPECT_NE(banner.find(";ro.product.model="), std::string::npos);
  EXPECT_NE(banner.find(";ro.product.device="), std::string::npos);
  EXPECT_NE(banner.find("features=shell_v2,"), std::string::npos);
  // Advertising delayed_ack would let a peer negotiate several unacknowledged writes, while the
  // device sends one at a time.
  EXPECT_EQ(banner.find("delayed_ack"), std::string::npos);
  // The device announces its own 1 MiB limit but uses the smaller of the two: min(262144, 1048576)
  // = 262144.
  EXPECT_EQ(pair.connection->max_payload(), 256u * 1024);

  auto up = events_of_type(events_path_, "connection_up");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0]["maxdata"], 256 * 1024);
}

// A peer at the minimum version still verifies checksums, so the device must fill them in for it,
// starting with the CNXN answer itself.
TEST_F(AdbConnectionTest, AnOldPeerGetsChecksumsAndItsSmallerLimit) {
  ConnectionPair pair(device_);
  pair.peer.send({adb::A_CNXN, adb::VERSION_MIN, 4096, "host::"});
  auto answer = pair.peer.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->checksum, adb::payload_checksum(answer->payload));
  EXPECT_EQ(pair.connection->max_payload(), 4096u);
}

TEST_F(AdbConnectionTest, ExecCaptureGoesOutOneWriteAtATimeWithinTheLimit) {
  ConnectionPair pair(device_);
  pair.peer.connect(4096);
  ASSERT_TRUE(pair.peer.receive());
  const std::uint32_t local = open(pair.peer, 7, "exec:screencap");

  std::string data;
  int writes = 0;
  for (;;) {
    auto message = pair.peer.receive();
    ASSERT_TRUE(message);
    if (message->command == adb::A_CLSE) break;
    ASSERT_EQ(message->command, adb::A_WRTE);
    EXPECT_EQ(message->arg0, local);
    EXPECT_EQ(message->arg1, 7u);
    EXPECT_LE(message->payload.size(), 4096u);
    data += message->payload;
    // Nothing more may come for this stream before our OKAY.
    if (++writes <= 3) {
      // The silence is probed for the first three writes only, since each probe costs a full 50 ms
      // wait.
      EXPECT_FALSE(pair.peer.receive(50ms)) << "a second WRTE was in flight";
    }
    pair.peer.send({adb::A_OKAY, 7, local, ""});
  }
  EXPECT_EQ(data, expected_raw_capture());
  // Rounding up means every write but the last must be full: 4096 bytes take one write, 4097 take
  // (4097 + 4095) / 4096 = 2.
  EXPECT_EQ(writes, static_cast<int>((data.size() + 4095) / 4096));
}

// Shell protocol v2 packets of one stream: id, then the data.
std::vector<std::pair<int, std::string>> shell_packets(const std::string& bytes) {
  std::vector<std::pair<int, std::string>> packets;
  std::size_t at = 0;
  // Each packet has a five-byte header: one id byte and a four-byte length. Fewer than five bytes
  // left cannot hold one, so the loop stops and the check after it reports the remainder.
  while (at + 5 <= bytes.size()) {
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) {
      // The length is little-endian, so the bytes are folded in from the highest down. For 03 01
      // 00 00 00 7f this gives id 3, length 1, data 7f, and the position moves to 6.
      length =
          (length << 8) | static_cast<unsigned char>(bytes[at + 1 + static_cast<std::size_t>(i)]);
    }
    packets.emplace_back(bytes[at], bytes.substr(at + 5, length));
    // Advances by the announced length, not by what substr could deliver, so a truncated last
    // packet leaves the position past the end and fails the check below.
    at += 5 + length;
  }
  EXPECT_EQ(at, bytes.size()) << "a packet was cut";
  return packets;
}

TEST_F(AdbConnectionTest, ShellV2FramesOutputAndEndsWithTheExitStatus) {
  struct Case {
    const char* command;
    std::vector<std::pair<int, std::string>> packets;
  };
  // Id 1 is stdout, 2 stderr and 3 the exit status, one raw byte: 0 for success, 1 when pidof
  // finds nothing, 0x7f (127) for an unknown command. The one-character string constructor is
  // needed for status 0, as a "\0" literal would convert to an empty string.
  const std::vector<Case> cases = {
      {"wm size", {{1, "Physical size: 320x192\n"}, {3, std::string(1, '\0')}}},
      {"pidof com.supercell.clashofclans", {{3, std::string(1, '\1')}}},
      {"nosuch", {{2, "/system/bin/sh: nosuch: not found\n"}, {3, std::string(1, '\x7f')}}},
  };
  ConnectionPair pair(device_);
  pair.peer.connect();
  ASSERT_TRUE(pair.peer.receive());
  std::uint32_t remote = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ++remote;
    const std::uint32_t local =
        open(pair.peer, remote, std::string("shell,v2,TERM=xterm,raw:") + c.command);
    // The CLI's close-stdin packet: the device must acknowledge it or the stream stalls.
    pair.peer.send({adb::A_WRTE, remote, local, std::string("\x04\0\0\0\0", 5)});
    std::string data;
    bool acknowledged = false;
    while (auto message = pair.peer.receive()) {
      // The OKAY for the close-stdin packet may arrive before, between or after the output writes,
      // so it is accepted at any point and checked once the stream has ended.
      if (message->command == adb::A_OKAY) {
        EXPECT_EQ(message->arg0, local);
        EXPECT_EQ(message->arg1, remote);
        acknowledged = true;
        continue;
      }
      if (message->command == adb::A_CLSE) break;
      ASSERT_EQ(message->command, adb::A_WRTE);
      data += message->payload;
      pair.peer.send({adb::A_OKAY, remote, local, ""});
    }
    EXPECT_TRUE(acknowledged);
    EXPECT_EQ(shell_packets(data), c.packets);
  }
}

TEST_F(AdbConnectionTest, UnknownServicesAreRefusedAndTheConnectionGoesOn) {
  ConnectionPair pair(device_);
  pair.peer.connect();
  ASSERT_TRUE(pair.peer.receive());
  // The explicit length keeps the NUL, which a plain literal conversion would drop.
  pair.peer.send({adb::A_OPEN, 3, 0, std::string("sync:\0", 6)});
  auto refused = pair.peer.receive();
  ASSERT_TRUE(refused);
  EXPECT_EQ(adb::command_name(refused->command), "CLSE");
  // A zero sender id in the CLSE says that no stream was created on the device's side.
  EXPECT_EQ(refused->arg0, 0u);
  EXPECT_EQ(refused->arg1, 3u);

  const std::uint32_t local = open(pair.peer, 4, "shell:wm size");
  EXPECT_EQ(read_stream(pair.peer, local, 4), "Physical size: 320x192\n");

  auto services = events_of_type(events_path_, "service");
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(services[0]["service"], "sync:");
  EXPECT_EQ(services[0]["refused"], true);
  EXPECT_EQ(services[1]["service"], "shell:wm size");
}

TEST_F(AdbConnectionTest, ConcurrentStreamsKeepTheirOwnFlowControl) {
  ConnectionPair pair(device_);
  pair.peer.connect(8192);
  ASSERT_TRUE(pair.peer.receive());
  const std::uint32_t slow = open(pair.peer, 11, "exec:screencap");
  std::string slow_data, fast_data;
  bool slow_waiting = false, fast_done = false;
  // The slow stream may write its first WRTE before the device answers the second OPEN.
  pair.peer.send({adb::A_OPEN, 12, 0, std::string("exec:screencap '-p'") + '\0'});
  std::uint32_t fast = 0;
  while (fast == 0) {
    auto message = pair.peer.receive();
    ASSERT_TRUE(message);
    if (message->command == adb::A_WRTE && message->arg0 == slow) {
      ASSERT_FALSE(slow_waiting) << "second WRTE on a stream without OKAY";
      slow_waiting = true;
      slow_data += message->payload;
      continue;
    }
    // Anything that isn't the slow stream's write must be the OKAY for stream 12; arg1 ties it to
    // this OPEN.
    ASSERT_EQ(adb::command_name(message->command), "OKAY");
    ASSERT_EQ(message->arg1, 12u);
    ASSERT_NE(message->arg0, 0u);
    fast = message->arg0;
  }
  ASSERT_NE(slow, fast);

  // The slow stream's first WRTE stays unacknowledged until the fast one has finished.
  while (!fast_done) {
    auto message = pair.peer.receive();
    ASSERT_TRUE(message);
    if (message->arg0 == slow) {
      ASSERT_FALSE(slow_waiting) << "second WRTE on a stream without OKAY";
      slow_waiting = true;
      slow_data += message->payload;
      continue;
    }
    ASSERT_EQ(message->arg0, fast);
    if (message->command == adb::A_CLSE) {
      fast_done = true;
      continue;
    }
    fast_data += message->payload;
    pair.peer.send({adb::A_OKAY, 12, fast, ""});
  }
  // Releases the slow stream at last; it must resume where it stopped, and read_stream appends the
  // rest to the part already collected.
  pair.peer.send({adb::A_OKAY, 11, slow, ""});
  slow_data += read_stream(pair.peer, slow, 11);
  EXPECT_EQ(slow_data, expected_raw_capture());
  // A PNG signature starts with the byte 0x89, so its letters begin at index 1.
  EXPECT_EQ(fast_data.substr(1, 3), "PNG");
}

TEST_F(AdbConnectionTest, ThePeersCloseStopsAStreamAndTheNextOneWorks) {
  ConnectionPair pair(device_);
  pair.peer.connect(4096);
  ASSERT_TRUE(pair.peer.receive());
  const std::uint32_t local = open(pair.peer, 7, "exec:screencap");
  auto first = pair.peer.receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->command, adb::A_WRTE);
  // Sent in place of the OKAY for the first write, so the device's writer is still waiting when
  // the close arrives.
  pair.peer.send({adb::A_CLSE, 7, local, ""});
  // The OKAY that a closed stream will never get must not keep the device writing.
  EXPECT_FALSE(pair.peer.receive(100ms));

  const std::uint32_t next = open(pair.peer, 8, "exec:wm size");
  EXPECT_EQ(read_stream(pair.peer, next, 8), "Physical size: 320x192\n");
}

TEST_F(AdbConnectionTest, DropEndsTheConnectionEvenWithAStreamWaitingForOkay) {
  auto pair = std::make_unique<ConnectionPair>(device_);
  pair->peer.connect(4096);
  ASSERT_TRUE(pair->peer.receive());
  open(pair->peer, 7, "exec:screencap");
  ASSERT_TRUE(pair->peer.receive());  // the first WRTE, never acknowledged
  pair->connection->drop();
  // The drop must wake the stream that is waiting for its OKAY; otherwise the connection could not
  // finish.
  EXPECT_TRUE(pair->wait_until_finished());
  EXPECT_TRUE(pair->peer.wait_for_close());
  auto down = events_of_type(events_path_, "connection_down");
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0]["reason"], "dropped");
}

TEST_F(AdbConnectionTest, GarbageFromThePeerClosesOnlyThatConnection) {
  std::string oversize = adb::encode_header(adb::A_WRTE, 1, 1, "", false);
  // The length field occupies header bytes 12 to 15, little-endian, so 0x20 in byte 14 means 0x20
  // << 16 = 2097152 bytes, over the device's 1 MiB limit.
  oversize[14] = 0x20;  // 2 MiB announced
  struct Case {
    const char* name;
    bool connect_first;
    std::string bytes;
  };
  // Cases with connect_first set fail within an established session; the others break the
  // handshake itself. The 0x55 run is 24 bytes long, exactly one message header, so the device has
  // enough to judge it without waiting for more.
  const std::vector<Case> cases = {
      {"bad_magic", true, std::string(24, '\x55')},
      {"http_request", false, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
      {"oversize_length", true, oversize},
      {"open_before_connect", false,
       adb::encode_message({adb::A_OPEN, 1, 0, "shell:wm size"}, false)},
      {"ancient_version", false,
       adb::encode_message({adb::A_CNXN, 0x00000001, 4096, "host::"}, false)},
      {"unknown_command", true, adb::encode_message({0x41414141, 1, 1, ""}, false)},
      {"open_with_stream_id_0", true,
       adb::encode_message({adb::A_OPEN, 0, 0, "shell:wm size"}, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionPair pair(device_);
    if (c.connect_first) {
      pair.peer.connect();
      ASSERT_TRUE(pair.peer.receive());
    }
    pair.peer.send_raw(c.bytes);
    EXPECT_TRUE(pair.peer.wait_for_close());
    EXPECT_TRUE(pair.wait_until_finished());
    // The device itself still serves.
    EXPECT_EQ(shell("wm size").status, 0);
  }
  auto down = events_of_type(events_path_, "connection_down");
  // All cases share one events file, so each must have logged exactly one connection_down.
  ASSERT_EQ(down.size(), cases.size());
  for (const auto& event : down) {
    EXPECT_TRUE(event["reason"].get<std::string>().starts_with("protocol error")) << event;
  }
}

TEST_F(AdbConnectionTest, ARepeatedConnectStartsTheSessionOver) {
  ConnectionPair pair(device_);
  pair.peer.connect(4096);
  ASSERT_TRUE(pair.peer.receive());
  open(pair.peer, 7, "exec:screencap");
  ASSERT_TRUE(pair.peer.receive());  // a WRTE in flight
  pair.peer.connect(1 << 20);
  // The very next message must be the new CNXN: nothing more from the old stream may slip in ahead
  // of it.
  auto answer = pair.peer.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(adb::command_name(answer->command), "CNXN");
  // The limit is negotiated afresh, so the earlier 4096 no longer applies.
  EXPECT_EQ(pair.connection->max_payload(), 1u << 20);
  const std::uint32_t local = open(pair.peer, 8, "exec:wm size");
  EXPECT_EQ(read_stream(pair.peer, local, 8), "Physical size: 320x192\n");
}

}  // namespace
}  // namespace devsim::testing
