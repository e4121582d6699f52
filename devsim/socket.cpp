/*
 * Wraps loopback TCP connections and a pipe that wakes a waiting loop. A Socket owns its
 * descriptor, with -1 standing for none, and closes it on destruction. Failing to listen throws,
 * while failed accepts, connects and transfers show in the returned value.
 */
#include "devsim/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace devsim {
namespace {

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

Socket::~Socket() { close(); }

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this check, assigning a socket to itself would close the connection and keep -1.
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Socket::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close harmless; the system may already have given the old number to another
  // descriptor.
  fd_ = -1;
}

void Socket::shutdown_both() {
  // Ends the connection but keeps the descriptor, so a thread blocked in recv returns and the
  // number cannot be reused under it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool Socket::send_all(std::string_view bytes) { return send_all(bytes, {}); }

bool Socket::send_all(std::string_view first, std::string_view second) {
  iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                    {const_cast<char*>(second.data()), second.size()}};
  int index = 0;
  while (index < 2) {
    // Empty parts are passed over, so sending nothing succeeds without a system call.
    if (parts[index].iov_len == 0) {
      ++index;
      continue;
    }
    msghdr message{};
    message.msg_iov = parts + index;
    message.msg_iovlen = static_cast<std::size_t>(2 - index);
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto remaining = static_cast<std::size_t>(sent);
    // A send may be partial. With parts of 24 and 100 bytes and 30 sent, the first is finished and
    // the second moves on by 6, leaving 94.
    while (index < 2 && remaining >= parts[index].iov_len) {
      remaining -= parts[index].iov_len;
      parts[index].iov_len = 0;
      ++index;
    }
    if (index < 2) {
      parts[index].iov_base = static_cast<char*>(parts[index].iov_base) + remaining;
      parts[index].iov_len -= remaining;
    }
  }
  return true;
}

std::size_t Socket::receive(char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::recv(fd_, buffer, capacity, 0);
    if (got < 0 && errno == EINTR) continue;
    // Returns 0 for an orderly close and for an error alike, so callers cannot tell them apart.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
}

Socket listen_on_loopback(std::uint16_t port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // Lets the port be bound again while old connections on it are still in TIME_WAIT.
  int on = 1;
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = loopback_address(port);
  if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.fd(), 16) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             std::strerror(errno));
  }
  return socket;
}

std::uint16_t local_port(const Socket& socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  // After listening on port 0 this is the port the kernel chose.
  return ntohs(address.sin_port);
}

std::string peer_name(const Socket& socket) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getpeername(socket.fd(), reinterpret_cast<sockaddr*>(&storage), &length) != 0 ||
      storage.ss_family != AF_INET) {
    return "local";
  }
  sockaddr_in address{};
  // Copied rather than cast, which avoids reading the storage through another type.
  std::memcpy(&address, &storage, sizeof address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

Socket accept_from(const Socket& listener) {
  Socket socket(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
  if (socket.valid()) {
    // Turns off Nagle's algorithm, so small packets are not held back waiting for
    // acknowledgements.
    int on = 1;
    ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return socket;
}

Socket connect_to_loopback(std::uint16_t port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return socket;
  sockaddr_in address = loopback_address(port);
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return Socket();
  }
  int on = 1;
  ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return socket;
}

WakePipe::WakePipe() {
  // Non-blocking on both ends: wake() cannot stall on a full pipe, and drain() stops once the pipe
  // is empty.
  if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
}

WakePipe::~WakePipe() {
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void WakePipe::wake() {
  char byte = 1;
  // A full pipe already wakes the loop.
  [[maybe_unused]] ssize_t written = ::write(fds_[1], &byte, 1);
}

void WakePipe::drain() {
  char bytes[64];
  // Reads until nothing is left, so several wakes before a drain count as one.
  while (::read(fds_[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace devsim
