#pragma once
// Thin RAII wrappers over POSIX TCP sockets on the loopback interface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devsim {

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void close();
  // Ends both directions, waking a thread blocked in recv or send on this socket.
  void shutdown_both();

  // Sends every byte; false when the peer is gone.
  bool send_all(std::string_view bytes);
  bool send_all(std::string_view first, std::string_view second);
  // Up to `capacity` bytes; 0 at end of stream or on error.
  std::size_t receive(char* buffer, std::size_t capacity);

 private:
  int fd_ = -1;
};

// A listening socket on 127.0.0.1:port; throws std::runtime_error with the reason.
Socket listen_on_loopback(std::uint16_t port);
// The port a bound socket listens on.
std::uint16_t local_port(const Socket& socket);
// "127.0.0.1:PORT" of the peer of a connected socket.
std::string peer_name(const Socket& socket);
// The next connection on a listening socket (TCP_NODELAY set), or an invalid socket.
Socket accept_from(const Socket& listener);
// A connection to 127.0.0.1:port, or an invalid socket.
Socket connect_to_loopback(std::uint16_t port);

// A pipe whose read end a poll loop watches, so another thread can wake the loop.
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  int read_fd() const { return fds_[0]; }
  void wake();
  void drain();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace devsim
