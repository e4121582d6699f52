/*
 * Answers process queries from /proc and starts programs with posix_spawn. image_running walks the
 * numeric entries and stops at the first one that process_matches accepts; the name rules
 * themselves are in proc_entry_matches. Process files that cannot be read count as empty text, so
 * one vanishing process does not end the walk.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "updater/process.h"
#include "updater/process_match.h"
#include "updater/utf8_path.h"

extern char** environ;

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;

// Empty when unreadable: a process that ends while its files are read fails the read itself
// (ESRCH), which the stream reports by throwing.
std::string read_small_file(const fs::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return std::string();
  }
}

// A zombie has let go of its executable already; it only waits to be reaped.
bool is_zombie(const fs::path& proc_entry) {
  const std::string stat = read_small_file(proc_entry / "stat");
  // The command name stands in parentheses and may hold ')' itself, so the last one counts: in
  // "812 (a) b) Z 1" it is at index 9 and the state at 11.
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

bool process_matches(const fs::path& proc_entry, const std::string& image_name) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink(proc_entry / "exe", ec);
  const std::string cmdline = read_small_file(proc_entry / "cmdline");
  // Arguments are separated by NUL; without one, find gives npos and substr keeps the whole text.
  const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
  std::string comm = read_small_file(proc_entry / "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  // The zombie test reads one more file, so it runs only after a name match.
  return proc_entry_matches(ec ? std::string() : exe.string(), argv0, comm, image_name) &&
         !is_zombie(proc_entry);
}

bool is_pid_name(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::optional<bool> image_running(const std::string& image_name) {
  std::error_code ec;
  fs::directory_iterator entries("/proc", ec);
  if (ec) return std::nullopt;
  const std::string own_pid = std::to_string(::getpid());
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    const std::string pid = entries->path().filename().string();
    if (!is_pid_name(pid) || pid == own_pid) continue;
    // A process may end while it is being looked at; its files then read as empty.
    if (process_matches(entries->path(), image_name)) return true;
  }
  // On failure increment sets ec and turns entries into the end iterator, so only ec tells a
  // broken listing from a finished one.
  if (ec) return std::nullopt;
  return false;
}

void start_detached(const fs::path& program, const fs::path& working_folder) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  sigset_t no_signals;
  sigemptyset(&no_signals);
  // The child would otherwise inherit the updater's blocked signals.
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

  std::string program_text = program.string();
  char* argv[] = {program_text.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself rather than setting errno; both spawn objects are
  // destroyed by now, so the throw leaks neither.
  if (error != 0) {
    throw std::runtime_error("'" + path_utf8(program) + "': " + std::strerror(error));
  }
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void use_utf8_console() {}

}  // namespace ravelin_updater
