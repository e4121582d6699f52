/*
 * Finds and starts programs on Windows. The process check builds a command line for tasklist, runs
 * it with its output in a pipe and searches the decoded text; a detached start calls
 * CreateProcessW directly and keeps no hold on the child. Text is UTF-8 outside and UTF-16 at the
 * system calls, with widen() and narrow() in between. Failed system calls surface as
 * std::runtime_error, often with the system's own message from error_text().
 */
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/process.h"
#include "platform/windows_command_line.h"

namespace ravelin::platform {
namespace {

std::wstring widen(const std::string& utf8) {
  // The conversion call rejects a length of zero, so empty text is answered first.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // This first call only measures; the second one fills. With an explicit length no terminator is
  // counted, so n is exactly the size of the result.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) throw std::runtime_error("text is not valid UTF-8: " + utf8);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
  return out;
}

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) throw std::runtime_error("text is not valid UTF-16");
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, out.data(), n, nullptr,
                      nullptr);
  return out;
}

// Console programs write redirected output in the OEM code page.
std::wstring decode_console_output(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) throw std::runtime_error("the process list cannot be decoded");
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(), n);
  return out;
}

std::string error_text(DWORD error) {
  wchar_t* buffer = nullptr;
  // Windows allocates the buffer itself, which is why LocalFree releases it below. IGNORE_INSERTS
  // leaves placeholders such as %1 alone, since no arguments are passed for them.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  // A missing text, or one that narrow() rejects, falls back to the bare number, such as "error
  // 5".
  if (text.empty()) return "error " + std::to_string(error);
  try {
    return narrow(text);
  } catch (const std::runtime_error&) {
    return "error " + std::to_string(error);
  }
}

// Owns one Windows handle and closes it at the end of its life; copying is barred because two
// owners would close the same handle twice. Null and INVALID_HANDLE_VALUE both count as nothing to
// close, since CreateFileW reports failure with the latter.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }

 private:
  HANDLE h_ = nullptr;
};

std::wstring upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring system_folder() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written.
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error("cannot find the system folder");
  return std::wstring(buffer, n);
}

// Takes what the pipe holds now and returns without waiting. ReadFile alone would block on an
// empty pipe, so PeekNamedPipe asks first and the read never wants more than is there. A broken
// pipe just ends the loop.
void append_available(HANDLE pipe, std::string& out) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
    char buffer[4096];
    DWORD got = 0;
    const DWORD want = std::min<DWORD>(available, sizeof buffer);
    if (!ReadFile(pipe, buffer, want, &got, nullptr) || got == 0) return;
    out.append(buffer, got);
  }
}

// Runs `command_line` with standard output into a pipe and returns what it wrote; the program
// is ended and an error thrown when it outlives `timeout`.
std::string run_and_capture(const std::wstring& exe, std::wstring command_line,
                            std::chrono::milliseconds timeout) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end;
  if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0))
    throw std::runtime_error("cannot create a pipe: " + error_text(GetLastError()));
  // Both ends were created inheritable; the read end is for this process alone, so the child must
  // not get a copy.
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  Handle null_device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                 nullptr));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_device.get();
  startup.hStdOutput = write_end.get();
  startup.hStdError = null_device.get();
  PROCESS_INFORMATION info{};
  // TRUE lets the child inherit the handles named in startup. CreateProcessW may write into the
  // command line, so it gets this function's own copy.
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info))
    throw std::runtime_error("cannot start " + narrow(exe) + ": " + error_text(GetLastError()));
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  write_end.reset();

  // Polling instead of blocking reads: the deadline holds even when a stray copy of the pipe's
  // write end keeps it open after the program ended.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string output;
  for (;;) {
    // Reading on every round also keeps a full pipe from stalling the program.
    append_available(read_end.get(), output);
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
      // The program may have written between the last read and its end, so the pipe is emptied
      // once more.
      append_available(read_end.get(), output);
      return output;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(process.get(), 1);
      throw std::runtime_error("the process list took too long");
    }
    WaitForSingleObject(process.get(), 10);
  }
}

}  // namespace

bool is_process_running(const std::string& image_name, std::chrono::milliseconds timeout) {
  const std::wstring tasklist = system_folder() + L"\\tasklist.exe";
  const std::string command_line =
      windows_command_line({narrow(tasklist), "/FI", "IMAGENAME eq " + image_name});
  const std::string output = run_and_capture(tasklist, widen(command_line), timeout);
  // tasklist also ends normally when nothing matches, so the answer lies in its output. Both sides
  // are put in upper case to make the search ignore case.
  return upper(decode_console_output(output)).find(upper(widen(image_name))) != std::wstring::npos;
}

void launch_detached(const std::filesystem::path& exe, const std::vector<std::string>& args,
                     const std::filesystem::path& working_dir) {
  std::vector<std::string> argv;
  argv.push_back(narrow(exe.wstring()));
  argv.insert(argv.end(), args.begin(), args.end());
  std::wstring command_line = widen(windows_command_line(argv));
  const std::wstring dir = working_dir.wstring();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // FALSE keeps this program's handles out of the child, and DETACHED_PROCESS leaves it without
  // this program's console. An empty folder is passed as null, which means the current folder of
  // this process.
  if (!CreateProcessW(exe.wstring().c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &startup, &info))
    throw std::runtime_error("cannot start " + argv.front() + ": " + error_text(GetLastError()));
  // Closing these handles does not end the child; left open, they would leak with each launch.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

std::filesystem::path program_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0)
      throw std::runtime_error("cannot find the program's folder: " + error_text(GetLastError()));
    // A path that does not fit is cut and n equals the buffer size, so only a smaller n proves the
    // path whole. Otherwise the buffer doubles, from 260 to 520 and on, and the call is repeated.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string executable_name(const std::string& base) { return base + ".exe"; }

}  // namespace ravelin::platform

#endif  // _WIN32
