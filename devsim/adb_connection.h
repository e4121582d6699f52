#pragma once
// One TCP connection from the ADB server: the handshake, the streams it opens, and a thread
// per running service. Anything malformed from the peer ends this connection, nothing else.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devsim/adb_message.h"
#include "devsim/adb_stream.h"
#include "devsim/device.h"
#include "devsim/socket.h"

namespace devsim {

// What the device tells the server about itself. Without delayed_ack: one WRTE in flight.
std::string device_banner();

class AdbConnection final : public MessageSender {
 public:
  static constexpr std::size_t MAX_OPEN_STREAMS = 64;

  AdbConnection(Socket socket, Device& device, int id);
  ~AdbConnection() override;
  AdbConnection(const AdbConnection&) = delete;
  AdbConnection& operator=(const AdbConnection&) = delete;

  // Serves until the peer goes, sends garbage, or drop() is called; returns after every
  // service thread of this connection has ended.
  void run();
  // Ends the connection from any thread.
  void drop();

  int id() const { return id_; }
  const std::string& peer() const { return peer_; }

  bool send(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
            std::string_view payload) override;
  std::size_t max_payload() const override { return max_payload_.load(); }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void handle(const adb::Message& message);
  void on_connect(const adb::Message& message);
  void on_open(const adb::Message& message);
  void on_okay(const adb::Message& message);
  void on_write(const adb::Message& message);
  void on_close(const adb::Message& message);
  std::shared_ptr<AdbStream> find_stream(std::uint32_t local_id);
  void close_all_streams();
  void reap_workers(bool all);

  Socket socket_;
  Device& device_;
  const int id_;
  const std::string peer_;
  std::mutex send_mutex_;
  std::atomic<std::size_t> max_payload_{4096};
  std::atomic<bool> send_checksums_{true};
  std::atomic<bool> dropped_{false};
  bool online_ = false;

  std::mutex streams_mutex_;
  std::map<std::uint32_t, std::shared_ptr<AdbStream>> streams_;
  std::uint32_t next_local_id_ = 1;
  std::vector<Worker> workers_;
};

}  // namespace devsim
