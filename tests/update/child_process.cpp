/*
 * Starts programs directly with posix_spawnp, either to completion with their output collected
 * through a pipe, or in the background with their output appended to a log. Both ways share the
 * argv conversion and a waitpid wrapper that survives interrupting signals. A background child has
 * to be reaped exactly once, by has_ended() or by the destructor, and a pid of -1 marks that
 * nothing is left to reap.
 */
#include "tests/update/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ravelin::update::testing {
namespace {

// The pointers lead into the strings of argv, so the caller must keep that vector alive and
// unchanged until the spawn is done. The closing null is how the spawned program finds the end of
// its arguments.
std::vector<char*> argv_pointers(std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A child killed by a signal has no exit status and gives -1.
int exit_status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// With WNOHANG the result is 0 while the child still runs, so callers compare it with pid rather
// than test for an error.
pid_t wait_for(pid_t pid, int& raw, int options) {
  pid_t got = 0;
  do {
    got = waitpid(pid, &raw, options);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::filesystem::path& working_dir) {
  int out_pipe[2];
  // O_CLOEXEC closes both original ends in the child at exec. The copies made by dup2 do not
  // inherit the flag, so its outputs 1 and 2 stay open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 2);
  const std::string dir = working_dir.string();
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  // posix_spawnp takes pointers to non-const characters, hence a copy of the arguments.
  std::vector<std::string> args = argv;
  auto pointers = argv_pointers(args);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before reading: while it is open, the read below never sees
  // end of file.
  close(out_pipe[1]);
  if (error != 0) {
    close(out_pipe[0]);
    throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(error));
  }

  CommandResult result;
  // The output is drained before the wait. A child that fills the pipe blocks until someone reads,
  // so waiting first could hang both sides.
  char buffer[4096];
  while (true) {
    const ssize_t got = read(out_pipe[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out_pipe[0]);
  int raw = 0;
  wait_for(pid, raw, 0);
  result.status = exit_status(raw);
  return result;
}

std::string run_checked(const std::vector<std::string>& argv,
                        const std::filesystem::path& working_dir) {
  CommandResult result = run_command(argv, working_dir);
  if (result.status != 0)
    throw std::runtime_error(argv[0] + " failed (" + std::to_string(result.status) +
                             "): " + result.output);
  return result.output;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::filesystem::path& log_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = log_file.string();
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // This must follow the opening of 1, since it copies whatever 1 is at that moment.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> args = argv;
  auto pointers = argv_pointers(args);
  const int error = posix_spawnp(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A throw here skips the destructor, and there is no child to stop.
  if (error != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(error));
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ < 0) return;
  int raw = 0;
  // A child that has already ended is reaped here and gets no signal.
  if (wait_for(pid_, raw, WNOHANG) == pid_) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (wait_for(pid_, raw, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // SIGKILL cannot be caught or ignored, so the wait that follows may block without a time limit.
  kill(pid_, SIGKILL);
  wait_for(pid_, raw, 0);
}

bool BackgroundProcess::has_ended() {
  int raw = 0;
  if (pid_ < 0) return true;
  if (wait_for(pid_, raw, WNOHANG) == pid_) {
    // Once reaped, the number may be given to another process; forgetting it keeps the destructor
    // from signalling that one.
    pid_ = -1;
    return true;
  }
  return false;
}

}  // namespace ravelin::update::testing
