/*
 * Accepts loopback connections on a background thread and hands each one to the test's handler,
 * which reads framed requests and writes scripted answers. Complete requests go into a list
 * guarded by a mutex, because the handler's thread writes it while the test's thread reads it. The
 * socket is already listening when the constructor returns, so a client may connect at once.
 * Destruction waits for the running handler, so a handler must return for the test to end.
 */
#include "tests/adb_host_client/fake_adb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace ravelin::testing {

FakeConnection::~FakeConnection() { close(); }

// Returns fewer than `size` bytes on end of stream, error or 5 s without data, so callers compare
// the count. The 5 s apply to each wait, not to the whole read.
std::size_t FakeConnection::read_exact(char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, 5000) <= 0) break;  // a stuck client must not hang the test
    ssize_t n = ::recv(fd_, out + got, size - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// A frame is four hex digits of length and then the text: "000chost:devices" carries 12 bytes. A
// short frame returns empty and is not recorded.
std::string FakeConnection::read_request() {
  char head[4];
  if (read_exact(head, 4) < 4) return {};
  std::size_t length = 0;
  try {
    length = std::stoul(std::string(head, 4), nullptr, 16);
  } catch (const std::exception&) {
    return {};
  }
  std::string service(length, '\0');
  if (read_exact(service.data(), length) < length) return {};
  server_->record(service);
  return service;
}

void FakeConnection::send(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a closed socket would raise SIGPIPE and end the whole test
    // process.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the client went away; the test's assertions will say so
    sent += static_cast<std::size_t>(n);
  }
}

void FakeConnection::fail(std::string_view reason) {
  char length[8];
  std::snprintf(length, sizeof length, "%04zx", reason.size());
  send("FAIL");
  send(length);
  send(reason);
}

void FakeConnection::okay_with(std::string_view text) {
  char length[8];
  std::snprintf(length, sizeof length, "%04zx", text.size());
  send("OKAY");
  send(length);
  send(text);
}

void FakeConnection::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Lets the destructor run after an explicit close without closing a descriptor number that has
    // since been reused.
    fd_ = -1;
  }
}

void FakeConnection::wait_for_client_close(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  char sink[4096];
  while (fd_ >= 0 && std::chrono::steady_clock::now() < end) {
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, 5) > 0 && ::recv(fd_, sink, sizeof sink, 0) <= 0) return;
  }
}

FakeAdbServer::FakeAdbServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("fake server: socket failed");
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("fake server: bind/listen failed");
  }
  // Port 0 made the system choose, so the real number has to be read back.
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FakeAdbServer::~FakeAdbServer() {
  stop_ = true;
  // Joined before the listener closes, since serve() still polls it; the flag is noticed within
  // about 5 ms once no handler runs.
  thread_.join();
  ::close(listen_fd_);
}

std::vector<std::string> FakeAdbServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeAdbServer::record(std::string service) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(service));
}

void FakeAdbServer::serve() {
  int index = 0;
  while (!stop_) {
    pollfd pfd{listen_fd_, POLLIN, 0};
    if (poll(&pfd, 1, 5) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Closes the socket at the end of each pass, so the client sees end of stream when the handler
    // returns.
    FakeConnection connection(fd, this);
    handler_(connection, index++);
  }
}

}  // namespace ravelin::testing
