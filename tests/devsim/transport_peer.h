/*
 * Plays the server end of an ADB link against a device connection in the same process. A socket
 * pair joins the two: the test reads and writes one end, while an AdbConnection serves the other
 * on its own thread. Incoming bytes pass through a parser, which hands them back as whole
 * messages. On teardown the connection has to be dropped before its thread is joined.
 */
#pragma once
// The ADB server's side of a device connection, driven by hand over a socket pair.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "devsim/adb_connection.h"
#include "devsim/adb_message.h"
#include "devsim/socket.h"

namespace devsim::testing {

class TransportPeer {
 public:
  // Messages the device sends before the test looks.
  std::optional<adb::Message> receive(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // One fixed deadline covers the whole call, so a message arriving in many small pieces can't
    // stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // The parser is asked before the socket because one read may have brought several messages;
      // polling first could time out with a message already buffered.
      if (auto message = parser_.next()) return message;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{socket_.fd(), POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[65536];
      std::size_t got = socket_.receive(buffer, sizeof buffer);
      if (got == 0) {
        closed_ = true;
        return std::nullopt;
      }
      parser_.feed(std::string_view(buffer, got));
    }
  }
  // True when the device ended the connection within the timeout.
  bool wait_for_close(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // Messages read while waiting are thrown away, and the timeout starts afresh after each one.
    while (!closed_ && receive(timeout)) {
    }
    return closed_;
  }
  void send(const adb::Message& message) { socket_.send_all(adb::encode_message(message, false)); }
  void send_raw(std::string_view bytes) { socket_.send_all(bytes); }
  void connect(std::uint32_t maxdata = 1 << 20) {
    send({adb::A_CNXN, adb::VERSION_SKIP_CHECKSUM, maxdata, "host::features=shell_v2,cmd"});
  }

  Socket& socket() { return socket_; }

  Socket socket_;
  adb::MessageParser parser_{adb::MAX_PAYLOAD};
  bool closed_ = false;
};

// A device connection served on its own thread, with the test holding the server's end.
class ConnectionPair {
 public:
  explicit ConnectionPair(Device& device) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      throw std::runtime_error("socketpair");
    peer.socket_ = Socket(fds[0]);
    connection = std::make_shared<AdbConnection>(Socket(fds[1]), device, 1);
    // Started last, since the thread uses `connection` at once.
    thread = std::thread([this] {
      connection->run();
      finished = true;
    });
  }
  bool wait_until_finished(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return finished;
  }
  ~ConnectionPair() {
    // Must precede the join, which blocks until run() returns.
    connection->drop();
    thread.join();
  }

  TransportPeer peer;
  std::shared_ptr<AdbConnection> connection;
  std::atomic<bool> finished{false};
  std::thread thread;
};

}  // namespace devsim::testing
