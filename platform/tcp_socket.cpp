// Winsock first: it must precede anything that pulls in windows.h.
// clang-format off
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#endif
// clang-format on

#include "platform/tcp_socket.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace ravelin::platform {

namespace {

constexpr double LONGEST_DEADLINE = 24.0 * 3600.0;

#ifdef _WIN32
using NativeSocket = SOCKET;

int last_error() { return WSAGetLastError(); }
bool would_block(int err) { return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS; }
bool interrupted(int err) { return err == WSAEINTR; }

std::string error_text(int err) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string out = n > 0 && text ? std::string(text, n) : "error " + std::to_string(err);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

void close_native(NativeSocket s) { closesocket(s); }

// Winsock needs one start-up per process before the first call.
void ensure_started() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw std::runtime_error("cannot start Winsock: " + error_text(started));
}

void set_non_blocking(NativeSocket s) {
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0) {
    throw std::runtime_error("cannot make socket non-blocking: " + error_text(last_error()));
  }
}
#else
using NativeSocket = int;

int last_error() { return errno; }
bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINPROGRESS; }
bool interrupted(int err) { return err == EINTR; }
std::string error_text(int err) { return std::strerror(err); }
void close_native(NativeSocket s) { ::close(s); }
void ensure_started() {}

void set_non_blocking(NativeSocket s) {
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make socket non-blocking: " + error_text(errno));
  }
}
#endif

// Milliseconds left before `deadline`, rounded up so a wait never ends early; 0 when past.
int remaining_ms(Deadline deadline) {
  auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

// Waits until `s` is readable or writable (or in error). Returns false on time-out.
bool wait_native(NativeSocket s, bool for_write, Deadline deadline) {
  for (;;) {
    int ms = remaining_ms(deadline);
    if (ms <= 0) return false;
#ifdef _WIN32
    // select rather than WSAPoll: older WSAPoll never reports a refused connect.
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    int n = select(0, for_write ? nullptr : &ready, for_write ? &ready : nullptr, &failed, &tv);
#else
    pollfd pfd{};
    pfd.fd = s;
    pfd.events = for_write ? POLLOUT : POLLIN;
    int n = poll(&pfd, 1, ms);
#endif
    if (n > 0) return true;
    if (n < 0 && !interrupted(last_error())) {
      throw std::runtime_error("waiting on socket failed: " + error_text(last_error()));
    }
  }
}

}  // namespace

Deadline deadline_after(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) {
    throw std::invalid_argument("time-out must be a finite number of seconds >= 0, got " +
                                std::to_string(seconds));
  }
  auto span = std::chrono::duration<double>(std::min(seconds, LONGEST_DEADLINE));
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
}

TcpSocket TcpSocket::connect(const std::string& host, int port, Deadline deadline) {
  if (port < 1 || port > 65535) {
    throw std::invalid_argument("port out of range: " + std::to_string(port));
  }
  ensure_started();
  const std::string where = host + ":" + std::to_string(port);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0 || found == nullptr) {
#ifdef _WIN32
    std::string why = error_text(rc);
#else
    std::string why = gai_strerror(rc);
#endif
    throw std::runtime_error("cannot resolve " + where + ": " + why);
  }
  struct FreeList {
    addrinfo* list;
    ~FreeList() { freeaddrinfo(list); }
  } free_list{found};

  std::string last_failure = "no address";
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
#ifdef _WIN32
    NativeSocket s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (s == INVALID_SOCKET) {
#else
    NativeSocket s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (s < 0) {
#endif
      last_failure = error_text(last_error());
      continue;
    }
    TcpSocket sock(static_cast<Handle>(s));
    set_non_blocking(s);
    int one = 1;
    // Requests are small and answered one by one: Nagle's delay only costs time here.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);

    if (::connect(s, ai->ai_addr, static_cast<socklen_t>(ai->ai_addrlen)) == 0) return sock;
    int err = last_error();
    if (!would_block(err)) {
      last_failure = error_text(err);
      continue;
    }
    if (!wait_native(s, true, deadline)) {
      throw SocketTimeout("connecting to " + where + " timed out");
    }
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len) != 0) {
      so_error = last_error();
    }
    if (so_error == 0) return sock;
    last_failure = error_text(so_error);
  }
  throw std::runtime_error("cannot connect to " + where + ": " + last_failure);
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : handle_(other.handle_) {
  other.handle_ = INVALID;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = INVALID;
  }
  return *this;
}

TcpSocket::~TcpSocket() { close(); }

bool TcpSocket::is_open() const { return handle_ != INVALID; }

void TcpSocket::close() {
  if (handle_ != INVALID) {
    close_native(static_cast<NativeSocket>(handle_));
    handle_ = INVALID;
  }
}

void TcpSocket::wait_ready(bool for_write, Deadline deadline, const char* what) {
  if (!wait_native(static_cast<NativeSocket>(handle_), for_write, deadline)) {
    throw SocketTimeout(std::string(what) + " timed out");
  }
}

void TcpSocket::write_all(const void* data, std::size_t size, Deadline deadline) {
  if (!is_open()) throw std::logic_error("write on a closed socket");
  auto s = static_cast<NativeSocket>(handle_);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    std::size_t chunk = std::min<std::size_t>(size, INT_MAX);
#ifdef _WIN32
    int n = ::send(s, p, static_cast<int>(chunk), 0);
#else
    ssize_t n = ::send(s, p, chunk, MSG_NOSIGNAL);
#endif
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    int err = last_error();
    if (n < 0 && interrupted(err)) continue;
    if (n < 0 && would_block(err)) {
      wait_ready(true, deadline, "sending");
      continue;
    }
    throw std::runtime_error("send failed: " + error_text(err));
  }
}

std::size_t TcpSocket::read_some(void* buffer, std::size_t size, Deadline deadline) {
  if (!is_open()) throw std::logic_error("read on a closed socket");
  if (size == 0) return 0;
  auto s = static_cast<NativeSocket>(handle_);
  std::size_t chunk = std::min<std::size_t>(size, INT_MAX);
  for (;;) {
#ifdef _WIN32
    int n = ::recv(s, static_cast<char*>(buffer), static_cast<int>(chunk), 0);
#else
    ssize_t n = ::recv(s, buffer, chunk, 0);
#endif
    if (n >= 0) return static_cast<std::size_t>(n);
    int err = last_error();
    if (interrupted(err)) continue;
    if (would_block(err)) {
      wait_ready(false, deadline, "receiving");
      continue;
    }
    throw std::runtime_error("receive failed: " + error_text(err));
  }
}

std::size_t TcpSocket::read_up_to(void* buffer, std::size_t size, Deadline deadline) {
  char* p = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    std::size_t n = read_some(p + got, size - got, deadline);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace ravelin::platform
