#include "tests/adb_host_client/private_server/private_adb_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ravelin::testing {

namespace {

std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos && overrides.count(entry.substr(0, eq))) continue;
    env.push_back(entry);
  }
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env_overrides,
                          std::chrono::milliseconds timeout) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  auto args = argv;
  auto env = environment_with(env_overrides);
  auto arg_ptrs = pointers(args);
  auto env_ptrs = pointers(env);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }

  // Reads until the process ends, not until the pipe closes: a daemon it forks (adb's server)
  // may hold the pipe open for good.
  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  bool pipe_open = true;
  int status = 0;
  bool exited = false;
  while (!exited) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ::close(pipe_fds[0]);
      result.exit_code = -1;
      return result;
    }
    exited = waitpid(pid, &status, WNOHANG) == pid;
    // After the exit, drain only what is already there.
    while (pipe_open) {
      pollfd pfd{pipe_fds[0], POLLIN, 0};
      if (poll(&pfd, 1, exited ? 0 : 20) <= 0) break;
      ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (n <= 0) {
        pipe_open = false;
        break;
      }
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (!pipe_open && !exited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ::close(pipe_fds[0]);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool port_bindable(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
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
  port_ = free_local_port();
  auto started = adb({"start-server"});
  if (started.exit_code != 0) {
    std::filesystem::remove_all(home_);
    throw std::runtime_error("adb start-server failed on port " + std::to_string(port_));
  }
}

PrivateAdbServer::~PrivateAdbServer() {
  adb({"kill-server"}, std::chrono::seconds(10));
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

ProcessResult PrivateAdbServer::adb(const std::vector<std::string>& args,
                                    std::chrono::milliseconds timeout) const {
  std::vector<std::string> argv = {"adb", "-P", std::to_string(port_)};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, env_, timeout);
}

}  // namespace ravelin::testing
