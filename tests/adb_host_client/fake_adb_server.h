#pragma once
// An in-process stand-in for the ADB server: a listener on 127.0.0.1 (port chosen by the
// system) whose connections are answered by a test's script, one connection at a time.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ravelin::testing {

class FakeAdbServer;

class FakeConnection {
 public:
  FakeConnection(int fd, FakeAdbServer* server) : fd_(fd), server_(server) {}
  FakeConnection(const FakeConnection&) = delete;
  FakeConnection& operator=(const FakeConnection&) = delete;
  ~FakeConnection();

  // One framed request's service text; empty when the client closed first.
  std::string read_request();
  void send(std::string_view bytes);
  void okay() { send("OKAY"); }
  void fail(std::string_view reason);
  // OKAY followed by a length-prefixed text, as host:devices and host:connect answer.
  void okay_with(std::string_view text);
  void close();
  // Blocks until the client closes its side (or `limit` passes), reading and dropping input.
  void wait_for_client_close(std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  std::size_t read_exact(char* out, std::size_t size);
  int fd_;
  FakeAdbServer* server_;
};

class FakeAdbServer {
 public:
  // Called for every accepted connection with its index (0, 1, ...).
  using Handler = std::function<void(FakeConnection&, int index)>;

  explicit FakeAdbServer(Handler handler);
  FakeAdbServer(const FakeAdbServer&) = delete;
  FakeAdbServer& operator=(const FakeAdbServer&) = delete;
  ~FakeAdbServer();

  int port() const { return port_; }
  // Every service the handlers read, in order.
  std::vector<std::string> requests() const;
  void record(std::string service);

 private:
  void serve();

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace ravelin::testing
