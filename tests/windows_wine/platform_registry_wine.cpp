// The Windows side of platform/registry.h, run under Wine: values written by Wine's own
// "reg add" in the private prefix read back as UTF-8, and absent ones as nothing.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/registry.h"
#include "tests/windows_wine/wide_text.h"
#include "tests/windows_wine/wine_check.h"

using namespace ravelin::wine_test;
using ravelin::platform::machine_registry_text;

namespace {

// The same key twice: the function under test takes it without the hive, reg.exe needs the HKLM
// prefix.
const std::string KEY = "SOFTWARE\\BlueStacks_nxt";
const std::wstring REG_KEY = L"HKLM\\SOFTWARE\\BlueStacks_nxt";

// Runs "reg.exe ARGS" and gives its exit status.
DWORD reg(const std::wstring& args) {
  // CreateProcessW may write into the command line, so it gets a modifiable string of its own.
  std::wstring command = L"reg.exe " + args;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &start, &process))
    throw CheckFailure("reg.exe could not be started");
  WaitForSingleObject(process.hProcess, 60'000);
  // Stays non-zero if the status cannot be read. A reg.exe still running after the minute gives
  // STILL_ACTIVE, also non-zero, so neither passes for success.
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// The data goes between quotes unescaped, so a caller must double a trailing backslash, which
// would otherwise escape the closing quote. /f overwrites without asking, as nobody could answer a
// prompt.
void reg_add(const std::wstring& value, const std::wstring& type, const std::wstring& data) {
  const DWORD status =
      reg(L"add " + REG_KEY + L" /v " + value + L" /t " + type + L" /d \"" + data + L"\" /f");
  check(status == 0, "reg add failed for " + to_utf8(value));
}

// The quotes tell an empty text from an absent one in failure messages.
std::string show(const std::optional<std::string>& text) {
  return text ? "\"" + *text + "\"" : std::string("none");
}

void expect(const std::string& value, const std::optional<std::string>& expected) {
  const std::optional<std::string> got = machine_registry_text(KEY, value);
  // An empty optional equals only another empty one, so an empty string does not pass for
  // "nothing".
  check(got == expected, value + ": read " + show(got) + ", expected " + show(expected));
}

void absent_key_reads_as_nothing() {
  reg(L"delete " + REG_KEY + L" /f");  // fails harmlessly when there is none
  expect("InstallDir", std::nullopt);
  expect("UserDefinedDir", std::nullopt);
}

void values_set_by_reg_add_read_back() {
  // A localised folder on another drive, with a trailing backslash as installers write it.
  reg_add(L"InstallDir", L"REG_SZ", L"D:\\Oyunlar\\BlueStacks Çalışır\\\\");
  reg_add(L"UserDefinedDir", L"REG_SZ", L"E:\\Veri\\BlueStacks_nxt");
  // reg.exe received two backslashes before the closing quote and stored one, so one is expected
  // back.
  expect("InstallDir", "D:\\Oyunlar\\BlueStacks Çalışır\\");
  expect("UserDefinedDir", "E:\\Veri\\BlueStacks_nxt");
}

void other_values_of_the_key_read_as_nothing() {
  reg_add(L"Version", L"REG_DWORD", L"5");
  reg_add(L"Empty", L"REG_SZ", L"");
  // A number and an empty text both exist in the registry, yet both have to read as nothing.
  expect("Version", std::nullopt);
  expect("Empty", std::nullopt);
  expect("NoSuchValue", std::nullopt);
  // Removes a single value; the other one, still there from the case before, must remain readable.
  reg(L"delete " + REG_KEY + L" /v InstallDir /f");
  expect("InstallDir", std::nullopt);
  expect("UserDefinedDir", "E:\\Veri\\BlueStacks_nxt");
}

void expandable_text_is_expanded() {
  reg_add(L"DataDir", L"REG_EXPAND_SZ", L"%SystemDrive%\\ProgramData\\BlueStacks_nxt");
  const std::optional<std::string> got = machine_registry_text(KEY, "DataDir");
  // The drive letter depends on the prefix, so only the rest is compared:
  // C:\ProgramData\BlueStacks_nxt would pass, an unexpanded %SystemDrive% would not.
  check(got && got->find('%') == std::string::npos &&
            got->ends_with(":\\ProgramData\\BlueStacks_nxt"),
        "DataDir: read " + show(got));
  // Leaves the prefix without the key after the last case.
  reg(L"delete " + REG_KEY + L" /f");
  expect("DataDir", std::nullopt);
}

}  // namespace

int main() {
  // The order matters: the first case clears the key, and the third relies on a value the second
  // one wrote.
  return run_cases({
      {"absent key reads as nothing", absent_key_reads_as_nothing},
      {"values set by reg add read back", values_set_by_reg_add_read_back},
      {"other values of the key read as nothing", other_values_of_the_key_read_as_nothing},
      {"expandable text is expanded", expandable_text_is_expanded},
  });
}
