#pragma once
// What the child program saw at start: its working folder and its arguments, as parsed by
// CommandLineToArgvW and by the updater's own argument reader. The child writes it to
// CHILD_RECORD_FILE in its working folder; the tests read it back from the folder they chose.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ravelin::wine_test {

inline constexpr const wchar_t* CHILD_RECORD_FILE = L"child_record.bin";
// The child ends when this file appears in its working folder (or after a minute at most).
inline constexpr const wchar_t* CHILD_STOP_FILE = L"child_stop";
inline constexpr const char* CHILD_IMAGE_NAME = "ravelin_wine_child.exe";

struct ChildRecord {
  std::string working_folder;
  std::vector<std::string> argv;          // CommandLineToArgvW, argv[0] included
  std::vector<std::string> updater_args;  // the updater's program_arguments
};

// Fields are UTF-8 texts each followed by a NUL: an argument can hold anything but a NUL.
std::string encode_record(const ChildRecord& record);
std::optional<ChildRecord> decode_record(const std::string& bytes);

}  // namespace ravelin::wine_test
