#pragma once
// The device's ADB port: accepts the server's connections and applies the link faults
// (drop the connections, go offline for a while, move to another port).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "devsim/adb_connection.h"
#include "devsim/device.h"
#include "devsim/socket.h"

namespace devsim {

class DeviceServer {
 public:
  static constexpr std::size_t MAX_CONNECTIONS = 16;

  // Listens at once; throws std::runtime_error when the port is taken.
  DeviceServer(Device& device, std::uint16_t port);
  ~DeviceServer();
  DeviceServer(const DeviceServer&) = delete;
  DeviceServer& operator=(const DeviceServer&) = delete;

  void start();
  // Drops every connection and stops listening; returns when every thread has ended.
  void stop();

  std::uint16_t port() const;
  std::size_t connection_count() const;

  // Closes the connections; the port keeps listening, so the server comes back by itself.
  void drop_connections();
  // Closes the connections and the port; listens again after `seconds`.
  void go_offline(double seconds);
  // Listens on `port` instead; the old port's connections are closed. Throws
  // std::runtime_error, and changes nothing, when the new port cannot be opened.
  void move_to(std::uint16_t port);

 private:
  struct Running {
    std::shared_ptr<AdbConnection> connection;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void accept_loop();
  void accept_one();
  void reopen_if_due();
  // Runs `change` on the accept thread, which alone touches the listener, and waits for it.
  void on_accept_thread(std::function<void()> change);
  void reap(bool all);

  Device& device_;
  WakePipe wake_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable applied_;
  std::vector<std::function<void()>> changes_;
  std::uint64_t requested_ = 0;
  std::uint64_t applied_count_ = 0;
  bool stopping_ = false;
  bool running_ = false;
  std::uint16_t port_;
  std::optional<std::chrono::steady_clock::time_point> offline_until_;
  std::vector<Running> connections_;
  int next_connection_id_ = 1;

  // Touched by the accept thread only (and by the constructor before it starts).
  Socket listener_;
};

}  // namespace devsim
