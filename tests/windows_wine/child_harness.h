#pragma once
// Folders, the child program and bounded waits shared by the Wine test programs.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/windows_wine/child_record.h"

namespace ravelin::wine_test {

struct ChildFolders {
  std::filesystem::path program_dir;  // holds a copy of the child program
  std::filesystem::path child_exe;
  std::filesystem::path working_dir;  // the folder the child is told to start in
};

// Fresh folders under the test program's own folder, with blanks and non-ASCII letters in
// their names, and the child program copied into program_dir.
ChildFolders prepare_child_folders(const std::string& case_name);

// Polls `done` every 20 ms until it holds or `limit` has passed; false at the limit.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The record the child wrote in `working_dir`; throws CheckFailure when none comes in time.
ChildRecord wait_for_record(const std::filesystem::path& working_dir);

// Tells the child that runs in `working_dir` to end.
void stop_child(const std::filesystem::path& working_dir);

// Sets (or, with an empty value, removes) an environment variable of this process; the
// programs it starts inherit it.
void set_environment(const wchar_t* name, const std::wstring& value);

// The arguments, one per line with visible brackets, for failure messages.
std::string show(const std::vector<std::string>& args);

}  // namespace ravelin::wine_test
