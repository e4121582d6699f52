// The updater's own process helper (updater/process.h), run under Wine.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "tests/windows_wine/child_harness.h"
#include "tests/windows_wine/wine_check.h"
#include "updater/process.h"

namespace fs = std::filesystem;
using namespace ravelin::wine_test;
using ravelin_updater::image_running;
using ravelin_updater::start_detached;

namespace {

// Independent of the process code page, so the result can be compared with the UTF-8 texts in the
// child's record.
std::string utf8(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

void start_detached_runs_the_program_in_its_folder() {
  const ChildFolders folders = prepare_child_folders("updater_start");
  start_detached(folders.child_exe, folders.working_dir);
  const ChildRecord record = wait_for_record(folders.working_dir);
  // Comes before the checks, because a failing check throws and would skip it.
  stop_child(folders.working_dir);
  // The size is tested first, so front() is not reached on an empty list. Exactly one entry means
  // that no stray argument was added to the command line.
  check(record.argv.size() == 1 && record.argv.front() == utf8(folders.child_exe),
        "expected the program's path alone:" + show(record.argv));
  check(record.updater_args.empty(), "expected no arguments:" + show(record.updater_args));
  // Asks whether both paths lead to the same folder, so a different spelling of it does not fail
  // the case.
  check(fs::equivalent(
            fs::path(std::u8string(record.working_folder.begin(), record.working_folder.end())),
            folders.working_dir),
        "the child ran in " + record.working_folder + ", not in " + utf8(folders.working_dir));
}

void image_running_finds_the_child_then_not() {
  const ChildFolders folders = prepare_child_folders("updater_process_list");
  // image_running has three outcomes: true, false and no answer. Comparing with a filled optional
  // keeps "no answer" from passing as "not running".
  check(image_running(CHILD_IMAGE_NAME) == std::optional<bool>(false),
        "the child is listed before it was started (or the list cannot be read)");
  start_detached(folders.child_exe, folders.working_dir);
  // Waits until the child has written its record and so is surely in the process list.
  wait_for_record(folders.working_dir);

  check(image_running(CHILD_IMAGE_NAME) == std::optional<bool>(true),
        "the running child is not found");
  check(image_running("Ravelin_Wine_Child.EXE") == std::optional<bool>(true),
        "the image name is compared with regard to case");

  stop_child(folders.working_dir);
  // Ending takes the child a moment, so the query is repeated for up to 20 s. A query without an
  // answer does not end the wait; only a definite false does.
  check(wait_until([] { return image_running(CHILD_IMAGE_NAME) == std::optional<bool>(false); },
                   std::chrono::seconds(20)),
        "the child is still listed after it ended");
}

void failing_tasklist_gives_no_answer() {
  // The fake tasklist then writes to its error stream and exits with status 1 without printing a
  // table or the INFO line.
  set_environment(L"RAVELIN_FAKE_TASKLIST_EXIT", L"1");
  const std::optional<bool> answer = image_running(CHILD_IMAGE_NAME);
  // Cleared before the check, which may throw, so later cases get a working tasklist again.
  set_environment(L"RAVELIN_FAKE_TASKLIST_EXIT", L"");
  check(!answer.has_value(), "a tasklist that failed was taken as an answer");
}

// Counts through the toolhelp snapshot and not through tasklist, which would find itself in the
// list.
int tasklist_processes() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  check(snapshot != INVALID_HANDLE_VALUE, "cannot list the processes");
  int count = 0;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    // A length of -1 means the text ends at its NUL; TRUE ignores case.
    if (CompareStringOrdinal(entry.szExeFile, -1, L"tasklist.exe", -1, TRUE) == CSTR_EQUAL) {
      ++count;
    }
  }
  CloseHandle(snapshot);
  return count;
}

void hung_tasklist_is_ended_and_gives_no_answer() {
  // Far longer than the test may take: only the limit can end it.
  set_environment(L"RAVELIN_FAKE_TASKLIST_DELAY_MS", L"600000");
  const auto start = std::chrono::steady_clock::now();
  // The limit is 0.7 s while tasklist sleeps for ten minutes. The 8 s allowed below leave room for
  // a slow start under Wine, yet are far too short for a call that waits for tasklist.
  const std::optional<bool> answer =
      image_running(CHILD_IMAGE_NAME, std::chrono::milliseconds(700));
  const auto took = std::chrono::steady_clock::now() - start;
  set_environment(L"RAVELIN_FAKE_TASKLIST_DELAY_MS", L"");
  check(!answer.has_value(), "a tasklist that outlived the limit was taken as an answer");
  check(took < std::chrono::seconds(8), "the limit was not kept: the query waited for tasklist");
  // Returning in time is not enough: the process must be gone as well, or each timed-out query
  // would leave one behind.
  check(tasklist_processes() == 0, "the hung tasklist was left running");
}

void start_errors_name_the_program() {
  const ChildFolders folders = prepare_child_folders("updater_start_errors");
  // The non-ASCII letter shows whether the error text carries the path as UTF-8 and not in some
  // other code page.
  const fs::path missing = folders.program_dir / fs::path(u8"Ravelin ğ.exe");
  try {
    start_detached(missing, folders.working_dir);
    // Throws CheckFailure, which is no std::runtime_error and so passes the handler below and
    // fails the case.
    check(false, "a missing program was started");
  } catch (const std::runtime_error& e) {
    check(std::string(e.what()).find(utf8(missing)) != std::string::npos,
          std::string("the error does not name the program in UTF-8: ") + e.what());
  }
}

}  // namespace

int main() {
  return run_cases({
      {"start_detached runs the program in its working folder",
       start_detached_runs_the_program_in_its_folder},
      {"image_running finds the child, then not", image_running_finds_the_child_then_not},
      {"a failing tasklist gives no answer", failing_tasklist_gives_no_answer},
      {"a hung tasklist is ended and gives no answer", hung_tasklist_is_ended_and_gives_no_answer},
      {"start errors name the program", start_errors_name_the_program},
  });
}
