// The updater's own process helper (updater/process.h), run under Wine.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/windows_wine/child_harness.h"
#include "tests/windows_wine/wine_check.h"
#include "updater/process.h"

namespace fs = std::filesystem;
using namespace ravelin::wine_test;
using ravelin_updater::image_running;
using ravelin_updater::start_detached;

namespace {

std::string utf8(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

void start_detached_runs_the_program_in_its_folder() {
  const ChildFolders folders = prepare_child_folders("updater_start");
  start_detached(folders.child_exe, folders.working_dir);
  const ChildRecord record = wait_for_record(folders.working_dir);
  stop_child(folders.working_dir);
  check(record.argv.size() == 1 && record.argv.front() == utf8(folders.child_exe),
        "expected the program's path alone:" + show(record.argv));
  check(record.updater_args.empty(), "expected no arguments:" + show(record.updater_args));
  check(fs::equivalent(
            fs::path(std::u8string(record.working_folder.begin(), record.working_folder.end())),
            folders.working_dir),
        "the child ran in " + record.working_folder + ", not in " + utf8(folders.working_dir));
}

void image_running_finds_the_child_then_not() {
  const ChildFolders folders = prepare_child_folders("updater_process_list");
  check(image_running(CHILD_IMAGE_NAME) == std::optional<bool>(false),
        "the child is listed before it was started (or the list cannot be read)");
  start_detached(folders.child_exe, folders.working_dir);
  wait_for_record(folders.working_dir);

  check(image_running(CHILD_IMAGE_NAME) == std::optional<bool>(true),
        "the running child is not found");
  check(image_running("Ravelin_Wine_Child.EXE") == std::optional<bool>(true),
        "the image name is compared with regard to case");

  stop_child(folders.working_dir);
  check(wait_until([] { return image_running(CHILD_IMAGE_NAME) == std::optional<bool>(false); },
                   std::chrono::seconds(20)),
        "the child is still listed after it ended");
}

void failing_tasklist_gives_no_answer() {
  set_environment(L"RAVELIN_FAKE_TASKLIST_EXIT", L"1");
  const std::optional<bool> answer = image_running(CHILD_IMAGE_NAME);
  set_environment(L"RAVELIN_FAKE_TASKLIST_EXIT", L"");
  check(!answer.has_value(), "a tasklist that failed was taken as an answer");
}

void start_errors_name_the_program() {
  const ChildFolders folders = prepare_child_folders("updater_start_errors");
  const fs::path missing = folders.program_dir / fs::path(u8"Ravelin ğ.exe");
  try {
    start_detached(missing, folders.working_dir);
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
      {"start errors name the program", start_errors_name_the_program},
  });
}
