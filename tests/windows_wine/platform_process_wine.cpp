// The Windows side of platform/process.h, run under Wine: the detached launch and the
// process-list check against a real child process.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/windows_wine/child_harness.h"
#include "tests/windows_wine/wine_check.h"

namespace fs = std::filesystem;
using namespace ravelin::wine_test;
using ravelin::platform::is_process_running;
using ravelin::platform::launch_detached;

namespace {

// For checks that expect an answer; the case with a slow tasklist passes its own, much shorter
// limit.
constexpr std::chrono::milliseconds TASKLIST_LIMIT{10'000};

// Gives UTF-8 whatever the process code page is, which path.string() would not promise. The
// child's record is UTF-8 too, so the two can be compared byte by byte.
std::string utf8(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Arguments that a naive quoting loses or splits.
const std::vector<std::string> AWKWARD_ARGUMENTS = {
    "",
    "plain",
    "two words",
    "say \"hi\"",
    "\"",
    "\\",
    "trailing\\",
    "trailing blank and backslash \\",
    "C:\\Program Files\\",
    "\\\\server\\share\\",
    "a\\\\\"b",
    "back\\slash\\inside",
    "tab\there",
    "line\nbreak",
    "--instance",
    "Türkçe ğüşıöç İŞ",
    "emoji 🧱 outside the BMP",
    "",
};

// Sends the awkward arguments through a real process start and compares what two separate parsers
// in the child made of the command line.
void detached_launch_delivers_arguments_and_folder() {
  const ChildFolders folders = prepare_child_folders("platform_launch");
  launch_detached(folders.child_exe, AWKWARD_ARGUMENTS, folders.working_dir);
  const ChildRecord record = wait_for_record(folders.working_dir);
  // Stopped before the checks, because a failing check throws and would leave the child running
  // until its own time limit.
  stop_child(folders.working_dir);

  // The test for an empty list comes first: it guards front() here and begin() + 1 below.
  check(!record.argv.empty() && record.argv.front() == utf8(folders.child_exe),
        "argv[0] is not the program's path:" + show(record.argv));
  const std::vector<std::string> received(record.argv.begin() + 1, record.argv.end());
  check(received == AWKWARD_ARGUMENTS,
        "CommandLineToArgvW gave back other arguments:" + show(received) +
            "\n  expected:" + show(AWKWARD_ARGUMENTS));
  check(record.updater_args == AWKWARD_ARGUMENTS,
        "the updater's argument reader gave back other arguments:" + show(record.updater_args));
  // Compares the folders themselves, not their spelling, since the system may report the same
  // folder in another form. The u8string makes the path constructor read the recorded bytes as
  // UTF-8.
  check(fs::equivalent(
            fs::path(std::u8string(record.working_folder.begin(), record.working_folder.end())),
            folders.working_dir),
        "the child ran in " + record.working_folder + ", not in " + utf8(folders.working_dir));
}

void no_arguments_means_program_name_only() {
  const ChildFolders folders = prepare_child_folders("platform_no_arguments");
  launch_detached(folders.child_exe, {}, folders.working_dir);
  const ChildRecord record = wait_for_record(folders.working_dir);
  stop_child(folders.working_dir);
  check(record.argv.size() == 1, "expected argv[0] alone:" + show(record.argv));
  check(record.updater_args.empty(), "expected no arguments:" + show(record.updater_args));
}

void process_list_finds_the_child_then_not() {
  const ChildFolders folders = prepare_child_folders("platform_process_list");
  check(!is_process_running(CHILD_IMAGE_NAME, TASKLIST_LIMIT),
        "the child is listed before it was started");
  launch_detached(folders.child_exe, {"--instance", "Pie64"}, folders.working_dir);
  // The record proves that the child has started, so the list is not queried too early.
  wait_for_record(folders.working_dir);

  check(is_process_running(CHILD_IMAGE_NAME, TASKLIST_LIMIT), "the running child is not found");
  // The table row carries the name as the process list spells it, not as it was asked for, so the
  // caller has to ignore case as well.
  check(is_process_running("RAVELIN_WINE_CHILD.EXE", TASKLIST_LIMIT),
        "the image name is compared with regard to case");
  // One letter short, so tasklist finds no match and prints its INFO line although the child is
  // running.
  check(!is_process_running("ravelin_wine_chil.exe", TASKLIST_LIMIT),
        "another image name counts as the child");

  stop_child(folders.working_dir);
  // The child looks for the stop file only every 20 ms and then still has to exit, so the list is
  // polled instead of read once.
  check(wait_until([] { return !is_process_running(CHILD_IMAGE_NAME, TASKLIST_LIMIT); },
                   std::chrono::seconds(20)),
        "the child is still listed after it ended");
}

void slow_tasklist_is_an_error_within_the_limit() {
  // Three times work together: tasklist sleeps 8 s, the caller allows 0.7 s, and the check below
  // accepts up to 5 s. A call that waited for tasklist would need at least 8 s and fail.
  set_environment(L"RAVELIN_FAKE_TASKLIST_DELAY_MS", L"8000");
  const auto start = std::chrono::steady_clock::now();
  bool threw = false;
  try {
    // The result is dropped on purpose: any answer is wrong here, only the exception counts.
    is_process_running(CHILD_IMAGE_NAME, std::chrono::milliseconds(700));
  } catch (const std::runtime_error&) {
    threw = true;
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // Reset before the checks, since a failing one throws and the variable would slow down tasklist
  // for later cases.
  set_environment(L"RAVELIN_FAKE_TASKLIST_DELAY_MS", L"");
  check(threw, "a tasklist slower than the limit gave an answer");
  check(took < std::chrono::seconds(5), "the limit was not kept: the check waited for tasklist");
}

void launch_errors_are_reported() {
  const ChildFolders folders = prepare_child_folders("platform_launch_errors");
  const fs::path missing = folders.program_dir / fs::path(u8"yok_ğ.exe");
  try {
    launch_detached(missing, {}, folders.working_dir);
    // CheckFailure derives from std::exception, not std::runtime_error, so the handler below does
    // not swallow it.
    check(false, "a missing program was started");
  } catch (const std::runtime_error& e) {
    check(std::string(e.what()).find(utf8(missing)) != std::string::npos,
          std::string("the error does not name the program in UTF-8: ") + e.what());
  }
  try {
    // The byte 0xff never occurs in UTF-8, so the argument has no UTF-16 form to pass on.
    launch_detached(folders.child_exe, {std::string("bad \xff utf-8")}, folders.working_dir);
    check(false, "an argument that is not UTF-8 was passed on");
  } catch (const std::runtime_error&) {
  }
  // The folder is fresh, so a record in it could only come from this launch.
  check(!fs::exists(folders.working_dir / CHILD_RECORD_FILE),
        "the child ran although its argument was refused");
}

}  // namespace

int main() {
  return run_cases({
      {"detached launch delivers awkward arguments and the working folder",
       detached_launch_delivers_arguments_and_folder},
      {"no arguments: the program name alone", no_arguments_means_program_name_only},
      {"process list finds the child, then not", process_list_finds_the_child_then_not},
      {"slow tasklist is an error within the limit", slow_tasklist_is_an_error_within_the_limit},
      {"launch errors are reported", launch_errors_are_reported},
  });
}
