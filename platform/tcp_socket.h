#pragma once
// A small blocking TCP client socket. Every operation takes a deadline: a peer that accepts and
// then stays silent costs at most the caller's time budget, never a hang.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ravelin::platform {

using Deadline = std::chrono::steady_clock::time_point;

// The deadline `seconds` from now. Rejects negative and non-finite values; caps absurdly large
// ones at a day so the arithmetic cannot overflow.
Deadline deadline_after(double seconds);

// Raised when an operation did not finish before its deadline.
class SocketTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TcpSocket {
 public:
  // Connects to host:port (a name or a numeric address), trying each resolved address in turn
  // until one accepts or the deadline passes. Looking up a name is the system resolver's affair
  // and not bounded by the deadline; numeric addresses need no lookup.
  static TcpSocket connect(const std::string& host, int port, Deadline deadline);

  TcpSocket() = default;
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;
  ~TcpSocket();

  bool is_open() const;
  void close();

  // Sends all `size` bytes.
  void write_all(const void* data, std::size_t size, Deadline deadline);
  void write_all(const std::string& data, Deadline deadline) {
    write_all(data.data(), data.size(), deadline);
  }
  // Reads at least one byte, at most `size`; 0 means the peer closed its side.
  std::size_t read_some(void* buffer, std::size_t size, Deadline deadline);
  // Reads until `size` bytes arrived or the peer closed; returns how many arrived.
  std::size_t read_up_to(void* buffer, std::size_t size, Deadline deadline);

 private:
#ifdef _WIN32
  using Handle = std::uintptr_t;
#else
  using Handle = int;
#endif
  explicit TcpSocket(Handle handle) : handle_(handle) {}
  void wait_ready(bool for_write, Deadline deadline, const char* what);

  static constexpr Handle INVALID = static_cast<Handle>(-1);
  Handle handle_ = INVALID;
};

}  // namespace ravelin::platform
