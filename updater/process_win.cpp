/*
 * Asks tasklist.exe whether a program runs, starts programs detached and reads the command line as
 * UTF-16. image_running goes through run_tasklist, which collects the child's output over a pipe,
 * and then hands that text to tasklist_lists_image. A query that fails gives no value, which
 * callers can tell apart from false. Strings are UTF-8 on the outside and are converted by to_wide
 * and to_utf8 around the Windows calls.
 */
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "updater/process.h"
#include "updater/process_match.h"
#include "updater/utf8_path.h"

namespace ravelin_updater {
namespace {

constexpr DWORD POLL_INTERVAL_MS = 10;
constexpr DWORD TERMINATION_WAIT_MS = 2'000;

// Closes its handle once; copying is deleted because two owners would close it twice. Both null
// and INVALID_HANDLE_VALUE count as empty, since CreateFileW reports failure with the latter.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  HANDLE get() const { return handle_; }
  // For calls that write a handle; it overwrites without closing, so use it only while the object
  // is empty.
  HANDLE* out() { return &handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::wstring to_wide(const std::string& text) {
  // MultiByteToWideChar fails on a length of 0.
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string to_utf8(const wchar_t* text) {
  // With -1 the size includes the terminator: "abc" gives 4 and is cut to 3 below. 0 means failure
  // and 1 an empty text.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(size - 1));
  return utf8;
}

std::string system_message(DWORD error) {
  wchar_t* buffer = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a pointer to a buffer of its own, hence
  // the cast and the LocalFree.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message = length > 0 ? to_utf8(buffer) : "error " + std::to_string(error);
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Twice the run plus one: one backslash before a quote becomes three, read back as a
      // backslash and a literal quote.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring system_folder() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  // When the buffer is too small the result is the size needed, hence the upper check.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(buffer, length);
}

void append_available(HANDLE pipe, std::string& output) {
  for (;;) {
    DWORD available = 0;
    // Peeking does not block, and ReadFile is called only for bytes already there. With 10000
    // waiting, the reads take 4096, 4096 and 1808.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof(buffer)), &got, nullptr) ||
        got == 0) {
      return;
    }
    output.append(buffer, got);
  }
}

// Runs tasklist with an image-name filter; its standard output, or no value when it cannot be
// run, ends with a non-zero status or outlives `time_limit` (it is then ended). Taken from the
// system folder so that a tasklist.exe in the working folder is never the one that runs.
std::optional<std::string> run_tasklist(const std::string& image_name,
                                        std::chrono::milliseconds time_limit) {
  const std::wstring folder = system_folder();
  if (folder.empty()) return std::nullopt;
  const std::wstring program = folder + L"\\tasklist.exe";
  std::wstring command_line =
      quote_argument(program) + L" /FI " + quote_argument(L"IMAGENAME eq " + to_wide(image_name));

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle read_end;
  OwnedHandle write_end;
  if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)) return std::nullopt;
  // Both ends were created inheritable; the child needs only the write end.
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  OwnedHandle null_device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, 0, nullptr));
  if (!null_device.valid()) return std::nullopt;

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_device.get();
  startup.hStdOutput = write_end.get();
  startup.hStdError = null_device.get();
  PROCESS_INFORMATION info{};
  // CreateProcessW may write to the command line, so it gets a mutable buffer; TRUE lets the child
  // inherit the pipe and NUL handles.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    return std::nullopt;
  }
  OwnedHandle process(info.hProcess);
  OwnedHandle thread(info.hThread);
  write_end.reset();

  // A blocking read would wait as long as tasklist does: the pipe is emptied between short
  // waits for the process instead, up to the deadline.
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  std::string output;
  for (;;) {
    // Emptied before each wait: tasklist would block on a full pipe and not end.
    append_available(read_end.get(), output);
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(process.get(), 1);
      // TerminateProcess may return before the process is gone; this wait is bounded too.
      WaitForSingleObject(process.get(), TERMINATION_WAIT_MS);
      return std::nullopt;
    }
    WaitForSingleObject(process.get(), POLL_INTERVAL_MS);
  }
  // Picks up what was written between the last read and the exit.
  append_available(read_end.get(), output);
  DWORD status = 1;
  if (!GetExitCodeProcess(process.get(), &status) || status != 0) return std::nullopt;
  return output;
}

}  // namespace

std::optional<bool> image_running(const std::string& image_name) {
  return image_running(image_name, TASKLIST_TIME_LIMIT);
}

std::optional<bool> image_running(const std::string& image_name,
                                  std::chrono::milliseconds tasklist_limit) {
  const std::optional<std::string> output = run_tasklist(image_name, tasklist_limit);
  if (!output) return std::nullopt;
  return tasklist_lists_image(*output, image_name);
}

void start_detached(const std::filesystem::path& program,
                    const std::filesystem::path& working_folder) {
  const std::wstring program_text = program.wstring();
  std::wstring command_line = quote_argument(program_text);
  const std::wstring folder_text = working_folder.wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // No handles are inherited, and DETACHED_PROCESS keeps the program off the updater's console.
  if (!CreateProcessW(program_text.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, folder_text.c_str(),
                      &startup, &info)) {
    throw std::runtime_error("'" + path_utf8(program) + "': " + system_message(GetLastError()));
  }
  // Closing the handles does not end the program.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

std::vector<std::string> program_arguments(int, char**) {
  // The narrow argv is in the ANSI code page and loses characters outside it.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // An empty list makes run_updater print the usage line.
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

void use_utf8_console() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace ravelin_updater

#endif  // _WIN32
