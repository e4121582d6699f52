/*
 * Starts a real adb server on a port of its own and sends commands to it through the adb command
 * line. The constructor makes a temporary home and an environment that points at it, then tries
 * start-server on fresh ports; adb() reuses that port and environment for each later command,
 * including the kill-server in the destructor. The two port helpers also serve the simulated
 * device.
 */
#include "tests/adb_host_client/private_server/private_adb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace ravelin::testing {
namespace {

constexpr int START_ATTEMPTS = 3;

}  // namespace

bool port_bindable(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  // Lets the bind succeed on Linux when only old connections in TIME_WAIT remain; a socket
  // listening on the port still makes it fail.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

int free_local_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the kernel picks a free one at bind and getsockname reads it back.
  // Closing the socket releases it, so the caller gets a likely free port and not a reserved one.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    throw std::runtime_error("cannot find a free port");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

PrivateAdbServer::PrivateAdbServer(bool scan_emulator_ports) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravelin-adb-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  home_ = pattern;
  env_ = {{"HOME", home_.string()}, {"TMPDIR", home_.string()}};
  // Below the first emulator port: the server's own scan finds nothing.
  if (!scan_emulator_ports) env_["ADB_LOCAL_TRANSPORT_MAX_PORT"] = "5553";
  // The free port may be taken by another test's process before the server binds it: a few
  // tries, each on a port of its own.
  ProcessResult started;
  for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
    port_ = free_local_port();
    started = adb({"start-server"});
    if (started.exit_code == 0) return;
  }
  // Reached after the last attempt failed; the message carries that attempt's port and error text.
  std::filesystem::remove_all(home_);
  throw std::runtime_error("adb start-server failed on port " + std::to_string(port_) + ": " +
                           started.err);
}

PrivateAdbServer::~PrivateAdbServer() {
  // The server has to end before its home is removed, and the limit of 10 seconds keeps a hanging
  // command from blocking the test.
  adb({"kill-server"}, std::chrono::seconds(10));
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

ProcessResult PrivateAdbServer::adb(const std::vector<std::string>& args,
                                    std::chrono::milliseconds timeout) const {
  // Without -P the command would go to the default port and so to a user's own server.
  std::vector<std::string> argv = {"adb", "-P", std::to_string(port_)};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, RunOptions().with_env(env_).within(timeout));
}

}  // namespace ravelin::testing
