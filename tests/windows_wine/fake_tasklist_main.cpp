// A stand-in for Windows' tasklist.exe, installed into the private Wine prefix's system folder:
// Wine 8's own tasklist is a stub that prints nothing. It accepts only the form the code under
// test uses, `tasklist /FI "IMAGENAME eq NAME"`, and prints what Windows prints for it: a table
// row per matching process, or the INFO line when none matches, in the OEM code page.
// Test knobs from the environment: RAVELIN_FAKE_TASKLIST_DELAY_MS makes it slow,
// RAVELIN_FAKE_TASKLIST_EXIT makes it fail with that status.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace {

std::wstring environment(const wchar_t* name) {
  wchar_t buffer[64] = {};
  const DWORD n = GetEnvironmentVariableW(name, buffer, 64);
  return n > 0 && n < 64 ? std::wstring(buffer, n) : std::wstring();
}

void write(HANDLE stream, const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_OEMCP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool starts_with_ignoring_case(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() &&
         CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool equals_ignoring_case(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring pad_left(const std::wstring& text, std::size_t width) {
  return text.size() >= width ? text : std::wstring(width - text.size(), L' ') + text;
}

std::wstring pad_right(const std::wstring& text, std::size_t width) {
  return text.size() >= width ? text : text + std::wstring(width - text.size(), L' ');
}

}  // namespace

int main() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);

  const std::wstring delay = environment(L"RAVELIN_FAKE_TASKLIST_DELAY_MS");
  if (!delay.empty()) Sleep(static_cast<DWORD>(std::stoul(delay)));
  const std::wstring exit_status = environment(L"RAVELIN_FAKE_TASKLIST_EXIT");
  if (!exit_status.empty()) {
    write(err, L"ERROR: asked to fail.\r\n");
    return std::stoi(exit_status);
  }

  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring filter_prefix = L"IMAGENAME eq ";
  if (argv == nullptr || argc != 3 || !equals_ignoring_case(argv[1], L"/FI") ||
      !starts_with_ignoring_case(argv[2], filter_prefix)) {
    write(err,
          L"ERROR: Invalid argument/option - this stand-in knows only /FI \"IMAGENAME eq "
          L"name\".\r\n");
    return 1;
  }
  const std::wstring wanted = std::wstring(argv[2]).substr(filter_prefix.size());

  std::wstring rows;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    write(err, L"ERROR: cannot list the processes.\r\n");
    return 1;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (!equals_ignoring_case(entry.szExeFile, wanted)) continue;
    rows += pad_right(entry.szExeFile, 25) + L" " +
            pad_left(std::to_wstring(entry.th32ProcessID), 8) + L" Console" +
            std::wstring(26, L' ') + L"1" + pad_left(L"4,096 K", 13) + L"\r\n";
  }
  CloseHandle(snapshot);

  if (rows.empty()) {
    write(out, L"INFO: No tasks are running which match the specified criteria.\r\n");
  } else {
    write(out,
          L"\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n"
          L"========================= ======== ================ =========== ============\r\n" +
              rows);
  }
  return 0;
}
