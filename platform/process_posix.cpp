#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/process.h"

namespace ravelin::platform {
namespace {

bool equals_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string file_name_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A process that ends while its /proc files are read makes the read fail (ESRCH), which
// libstdc++ throws from the stream buffer: such a process simply has no names.
std::string read_small_file(const std::filesystem::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return {};
  }
}

// The kernel cuts a process's own name (comm) to this many characters.
constexpr std::size_t COMM_LIMIT = 15;

// The names a process may go by: the file name of its executable and of its argv[0], and its
// kernel name when that was not cut (a script shows its own name only there). Processes of
// other users or that just ended give fewer.
std::vector<std::string> process_names(const std::filesystem::path& proc_dir) {
  std::vector<std::string> names;
  std::string comm = read_small_file(proc_dir / "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (!comm.empty() && comm.size() < COMM_LIMIT) names.push_back(comm);

  std::error_code ec;
  auto exe = std::filesystem::read_symlink(proc_dir / "exe", ec);
  if (!ec) {
    std::string exe_name = file_name_of(exe.string());
    const std::string deleted = " (deleted)";
    if (exe_name.size() > deleted.size() && exe_name.ends_with(deleted))
      exe_name.resize(exe_name.size() - deleted.size());
    names.push_back(exe_name);
  }

  std::string cmdline = read_small_file(proc_dir / "cmdline");
  std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
  if (!argv0.empty()) names.push_back(file_name_of(argv0));
  return names;
}

bool is_pid_folder(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

std::string error_text(int error) { return std::system_category().message(error); }

[[noreturn]] void report_and_exit(int fd, int error) {
  // Only async-signal-safe calls between fork and exec.
  ssize_t ignored = write(fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool is_process_running(const std::string& image_name, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string wanted = file_name_of(image_name);
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec);
  if (ec) throw std::runtime_error("cannot read the process list: " + ec.message());
  // A process that ends while we read it just yields no names.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) throw std::runtime_error("cannot read the process list: " + ec.message());
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("reading the process list took too long");
    if (!is_pid_folder(*it)) continue;
    for (const auto& name : process_names(it->path()))
      if (equals_ignoring_case(name, wanted)) return true;
  }
  if (ec) throw std::runtime_error("cannot read the process list: " + ec.message());
  return false;
}

void launch_detached(const std::filesystem::path& exe, const std::vector<std::string>& args,
                     const std::filesystem::path& working_dir) {
  // Everything the child needs is prepared before fork: after it only plain system calls run.
  const std::string exe_path = std::filesystem::absolute(exe).string();
  const std::string dir = working_dir.string();
  std::vector<std::string> argv_text;
  argv_text.push_back(exe.string());
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child writes its errno here when it cannot exec; a successful exec closes the pipe.
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot start ") + exe_path + ": " + error_text(errno));

  const pid_t middle = fork();
  if (middle < 0) {
    int error = errno;
    close(error_pipe[0]);
    close(error_pipe[1]);
    throw std::runtime_error("cannot start " + exe_path + ": " + error_text(error));
  }
  if (middle == 0) {
    // Middle child: a new session, then a grandchild that init adopts once we exit, so the
    // caller has only this short-lived child to reap and no zombie is left behind.
    close(error_pipe[0]);
    if (setsid() < 0) report_and_exit(error_pipe[1], errno);
    const pid_t grandchild = fork();
    if (grandchild < 0) report_and_exit(error_pipe[1], errno);
    if (grandchild > 0) _exit(0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) report_and_exit(error_pipe[1], errno);
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0) report_and_exit(error_pipe[1], errno);
    for (int fd = 0; fd <= 2; ++fd)
      if (dup2(null_fd, fd) < 0) report_and_exit(error_pipe[1], errno);
    if (null_fd > 2) close(null_fd);
    execv(exe_path.c_str(), argv.data());
    report_and_exit(error_pipe[1], errno);
  }

  close(error_pipe[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int child_error = 0;
  ssize_t got = 0;
  do {
    got = read(error_pipe[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  close(error_pipe[0]);
  if (got > 0)
    throw std::runtime_error("cannot start " + exe_path + " in " + dir + ": " +
                             error_text(child_error));
}

std::filesystem::path program_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the program's folder: " + ec.message());
  return exe.parent_path();
}

std::string executable_name(const std::string& base) { return base; }

}  // namespace ravelin::platform
