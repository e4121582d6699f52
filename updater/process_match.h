#pragma once
// How a process-list entry is matched against an executable's file name.
#include <string_view>

namespace ravelin_updater {

// The kernel keeps only this many characters of a process's command name.
inline constexpr std::size_t COMM_NAME_LIMIT = 15;

bool equals_ignoring_case(std::string_view a, std::string_view b);
bool contains_ignoring_case(std::string_view text, std::string_view part);

// The last path component of a path text ("/usr/bin/x" -> "x").
std::string_view base_name(std::string_view path_text);

// A /proc entry matches when the file name of its executable, the file name of its argv[0] or
// its command name (cut at COMM_NAME_LIMIT) equals image_name.
bool proc_entry_matches(std::string_view exe_path, std::string_view argv0, std::string_view comm,
                        std::string_view image_name);

// tasklist prints a row per match and an "INFO: No tasks..." line otherwise.
bool tasklist_lists_image(std::string_view tasklist_output, std::string_view image_name);

}  // namespace ravelin_updater
