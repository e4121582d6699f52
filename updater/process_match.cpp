/*
 * Compares process-list text with an executable's file name, ignoring case for ASCII letters only,
 * so UTF-8 bytes above 127 must match exactly.
 */
#include "updater/process_match.h"

#include <algorithm>

namespace ravelin_updater {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(char a, char b) { return ascii_lower(a) == ascii_lower(b); }

}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters from b as a has and
  // would run past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_ignoring_case);
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), same_ignoring_case) !=
         text.end();
}

std::string_view base_name(std::string_view path_text) {
  const auto slash = path_text.find_last_of('/');
  return slash == std::string_view::npos ? path_text : path_text.substr(slash + 1);
}

bool proc_entry_matches(std::string_view exe_path, std::string_view argv0, std::string_view comm,
                        std::string_view image_name) {
  // Unreadable sources arrive as empty text, which an empty image_name would equal.
  if (image_name.empty()) return false;
  if (equals_ignoring_case(base_name(exe_path), image_name)) return true;
  if (equals_ignoring_case(base_name(argv0), image_name)) return true;
  // A 20-character image_name is compared here by its first 15 characters, a 7-character one
  // whole.
  return !comm.empty() && equals_ignoring_case(comm, image_name.substr(0, COMM_NAME_LIMIT));
}

bool tasklist_lists_image(std::string_view tasklist_output, std::string_view image_name) {
  return contains_ignoring_case(tasklist_output, image_name);
}

}  // namespace ravelin_updater
