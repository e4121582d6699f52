#pragma once
// The line-based control socket: one command per line, answered "ok" or "error: ...".
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "devsim/control_commands.h"
#include "devsim/socket.h"

namespace devsim {

class ControlServer {
 public:
  using Handler = std::function<ControlResult(std::string_view line)>;
  // Called after the answer to "exit" went out.
  using ExitHandler = std::function<void()>;

  static constexpr std::size_t MAX_LINE_LENGTH = 4096;
  static constexpr std::size_t MAX_CLIENTS = 8;

  // Listens at once; throws std::runtime_error when the port is taken.
  ControlServer(std::uint16_t port, Handler handler, ExitHandler on_exit);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  void start();
  void stop();
  std::uint16_t port() const { return port_; }

 private:
  struct Client {
    std::shared_ptr<Socket> socket;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void accept_loop();
  void serve(Socket& socket);
  void reap(bool all);

  Socket listener_;
  std::uint16_t port_;
  Handler handler_;
  ExitHandler on_exit_;
  WakePipe wake_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<Client> clients_;
};

}  // namespace devsim
