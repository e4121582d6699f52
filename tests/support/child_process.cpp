/*
 * Starts programs through one spawn helper and turns their end into a single number. run_process
 * collects output through pipes and blocks until the program exits or its time is up, while
 * ChildProcess lets it run beside the test, sends its output to a file and reads that file again
 * for each question. Once a ChildProcess has its status_, it sends no signal and waits no more,
 * because the system may give a reaped pid to another process.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Has to be declared outside the namespace; inside, it would name a different variable from the C
// library's.
extern char** environ;

namespace ravelin::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The pointers lead into the given strings, so those must outlive the result and stay unchanged.
// The closing null marks the end of the array for the spawn call.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> merged_environment(const Environment& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string item(*entry);
    // Compares the part before the first '=', so "PATH=/bin" is left out when PATH is overridden
    // and each overridden name appears once.
    if (!overrides.contains(item.substr(0, item.find('=')))) env.push_back(item);
  }
  for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
  return env;
}

// Holds references only, so it must not outlive the call it is built for.
struct Spawn {
  const std::vector<std::string>& argv;
  const Environment& env;
  int out_fd;
  int err_fd;
};

pid_t spawn(const Spawn& request) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 stay open in the new program, while the close-on-exec originals
  // vanish. When both requests carry the same descriptor, output and errors share one stream in
  // the order written.
  posix_spawn_file_actions_adddup2(&actions, request.out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, request.err_fd, STDERR_FILENO);
  std::vector<std::string> args = request.argv;
  std::vector<std::string> env = merged_environment(request.env);
  auto arg_pointers = c_strings(args);
  auto env_pointers = c_strings(env);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, arg_pointers[0], &actions, nullptr, arg_pointers.data(),
                                 env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    throw std::runtime_error("cannot start " + request.argv.at(0) + ": " + std::strerror(error));
  return pid;
}

// Exit status 3 stays 3; an end by SIGKILL, number 9, gives 137.
int decoded_status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// With WNOHANG a child that still runs gives false. `raw` may be decoded only after true.
bool reaped(pid_t pid, int& raw, int options) {
  pid_t got = 0;
  do {
    got = ::waitpid(pid, &raw, options);
  } while (got < 0 && errno == EINTR);
  return got == pid;
}

// Everything the pipe holds now; the pipe does not block.
void drain(int fd, std::string& into) {
  char buffer[65536];
  ssize_t got = 0;
  // Ends at 0, when no writer is left, or at an error such as EAGAIN from an empty pipe.
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_end = fds[0];
    write_end = fds[1];
    // Only our end: a child writing to a non-blocking pipe gives up on a full one.
    ::fcntl(read_end, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close_write();
    if (read_end >= 0) ::close(read_end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    // Forgetting the number keeps the destructor from closing it a second time, when it may
    // already belong to another file.
    write_end = -1;
  }
};

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const RunOptions& options) {
  Pipe out;
  Pipe err;
  const pid_t pid =
      spawn({argv, options.env, out.write_end, options.merge_err ? out.write_end : err.write_end});
  out.close_write();
  err.close_write();

  ProcessResult result;
  const auto deadline = SteadyClock::now() + options.timeout;
  int raw = 0;
  // Draining on each turn keeps the program from blocking on a full pipe, and the 10 ms poll keeps
  // its exit and the deadline noticed while it is silent.
  while (!reaped(pid, raw, WNOHANG)) {
    if (SteadyClock::now() > deadline) {
      ::kill(pid, SIGKILL);
      reaped(pid, raw, 0);
      // exit_code is still the initial -1 here, which marks the timeout; output drained so far is
      // kept.
      return result;
    }
    pollfd fds[2] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
    ::poll(fds, 2, 10);
    drain(out.read_end, result.out);
    drain(err.read_end, result.err);
  }
  // Picks up what was written between the last drain and the exit.
  drain(out.read_end, result.out);
  drain(err.read_end, result.err);
  result.exit_code = decoded_status(raw);
  return result;
}

std::string run_checked(const std::vector<std::string>& argv, const RunOptions& options) {
  ProcessResult result = run_process(argv, options);
  if (result.exit_code != 0)
    throw std::runtime_error(argv.at(0) + " failed (" + std::to_string(result.exit_code) +
                             "): " + result.out + result.err);
  return result.out;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& output, ChildOptions options)
    : output_(output), ending_(options.ending) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (options.append ? O_APPEND : O_TRUNC);
  const int fd = ::open(output.c_str(), flags, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + output.string());
  try {
    // If this throws, the destructor does not run, so the descriptor is closed by hand on that
    // path as well.
    pid_ = spawn({argv, options.env, fd, fd});
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

ChildProcess::~ChildProcess() {
  if (ending_ == ChildOptions::Ending::terminate) end_gently();
  // Does nothing if the child has already ended; otherwise the grace period is over.
  kill();
}

void ChildProcess::end_gently() {
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  wait_for_exit(std::chrono::seconds(5));
}

void ChildProcess::signal(int number) const {
  if (!status_) ::kill(pid_, number);
}

std::optional<int> ChildProcess::poll() {
  int raw = 0;
  if (!status_ && reaped(pid_, raw, WNOHANG)) status_ = decoded_status(raw);
  return status_;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  // The child is asked before the clock, so even a limit of 0 notices one that has ended.
  while (!poll() && SteadyClock::now() <= deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return status_;
}

int ChildProcess::wait(std::chrono::milliseconds limit) {
  if (wait_for_exit(limit)) return *status_;
  kill();
  // Replaces the 137 recorded by kill(), so later calls of poll() also report the timeout as -1.
  status_ = -1;
  return -1;
}

void ChildProcess::kill() {
  if (status_) return;
  ::kill(pid_, SIGKILL);
  int raw = 0;
  reaped(pid_, raw, 0);
  status_ = decoded_status(raw);
}

std::vector<std::string> ChildProcess::lines() const {
  std::ifstream in(output_);
  std::vector<std::string> out;
  // A last line without a line end yet is returned too, so a line may be seen half written.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string ChildProcess::output_text() const {
  std::ostringstream all;
  for (const std::string& line : lines()) all << line << "\n";
  return all.str();
}

bool ChildProcess::printed(const std::string& prefix) const {
  for (const std::string& line : lines())
    if (line.starts_with(prefix)) return true;
  return false;
}

bool ChildProcess::wait_for_line(const std::string& prefix, std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  while (SteadyClock::now() < deadline) {
    if (printed(prefix)) return true;
    // Looks once more after the exit, since the line may have been written between the check above
    // and the end.
    if (poll()) return printed(prefix);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace ravelin::testing
