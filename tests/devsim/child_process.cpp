/*
 * Starts real programs for the tests and makes sure that none is waited for without a limit. Both
 * ways of running one share the same spawning step, with standard input from /dev/null and an
 * environment merged from ours and the caller's. run_process() collects output through pipes while
 * it polls for the exit; ChildProcess sends the output to a file and leaves the program running.
 * Both turn the wait status into a single number.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace devsim::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the caller's strings, which must therefore outlive the result and stay
// unchanged. The null at the end is what exec expects.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env(extra);
  for (char** entry = environ; *entry; ++entry) {
    std::string item(*entry);
    std::string name = item.substr(0, item.find('='));
    bool overridden = false;
    // Comparing with the "=" included keeps HOME from matching HOMEDIR. An overridden variable is
    // left out of our part, so the name does not occur twice.
    for (const auto& e : extra) overridden |= e.starts_with(name + "=");
    if (!overridden) env.push_back(item);
  }
  return env;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int out_fd, int err_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the copies, so 1 and 2 survive the exec while the original
  // descriptors close.
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  auto args = c_strings(argv);
  auto envp = c_strings(env);
  pid_t pid = -1;
  // There is no search through PATH, so argv[0] has to be a path. The error comes back as the
  // return value and not in errno.
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// Reads until end of file or an error. On a non-blocking pipe an empty one counts as an error, so
// the call returns at once; a blocking descriptor would hold it until the writers are gone.
void drain(int fd, std::string& into) {
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    into.append(buffer, static_cast<std::size_t>(got));
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell's convention: a program ended by SIGKILL, signal 9, gives 137.
  return 128 + WTERMSIG(status);
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::chrono::milliseconds timeout) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Only our ends: a child writing to a non-blocking pipe gives up on a full one.
  ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  pid_t pid = spawn(argv, merged_environment(env), out_pipe[1], err_pipe[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ProcessResult result;
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  bool exited = false;
  // Emptying both pipes in each round keeps the child from blocking on a full one. poll waits 10
  // ms at most, so the exit and the deadline are checked even when there is no output.
  while (!exited) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    ::poll(fds, 2, 10);
    drain(out_pipe[0], result.out);
    drain(err_pipe[0], result.err);
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!exited && Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(out_pipe[0]);
      ::close(err_pipe[0]);
      // exit_code keeps its -1, and the output read so far is handed back.
      return result;
    }
  }
  // The child may have written between the last drain and its exit; that output is still in the
  // pipes.
  drain(out_pipe[0], result.out);
  drain(err_pipe[0], result.err);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  result.exit_code = decode_status(status);
  return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& output_path) {
  int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot create " + output_path);
  try {
    // One descriptor serves both streams, so they share a file position and do not overwrite each
    // other. The child has its own copies, which is why ours can be closed either way.
    pid_ = spawn(argv, merged_environment({}), out, out);
  } catch (...) {
    ::close(out);
    throw;
  }
  ::close(out);
}

ChildProcess::~ChildProcess() { kill(); }

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // A child can be reaped just once, so its status is kept and later calls return it at once. On a
  // timeout the result is empty and the program goes on running.
  while (!status_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = decode_status(status);
      break;
    }
    if (Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

void ChildProcess::kill() {
  // Once reaped, the pid may belong to another process and must not be signalled. This also makes
  // a second call harmless.
  if (status_ || pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  status_ = decode_status(status);
}

}  // namespace devsim::testing
