#include "updater/entry_name.h"

#include <vector>

namespace ravelin_updater {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_refused_by_windows(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

// Index just past the next run of non-separators that starts at `from`.
std::size_t end_of_part(std::string_view name, std::size_t from) {
  while (from < name.size() && !is_separator(name[from])) ++from;
  return from;
}

// "\\server\share" (also "\\?\C:" and "\\.\device") and "C:" name a place outside the folder.
std::string_view without_prefix(std::string_view name) {
  if (name.size() >= 3 && is_separator(name[0]) && is_separator(name[1]) &&
      !is_separator(name[2])) {
    const std::size_t server_end = end_of_part(name, 2);
    const std::size_t share_end =
        server_end < name.size() ? end_of_part(name, server_end + 1) : server_end;
    return name.substr(share_end);
  }
  if (name.size() >= 2 && is_drive_letter(name[0]) && name[1] == ':') return name.substr(2);
  return name;
}

std::vector<std::string_view> split_parts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = end_of_part(name, start);
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string clean_part(std::string_view part) {
  std::string cleaned(part);
  for (char& c : cleaned) {
    if (is_refused_by_windows(c)) c = '_';
  }
  while (!cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' ')) cleaned.pop_back();
  return cleaned;
}

}  // namespace

std::string sanitize_entry_name(std::string_view stored_name) {
  std::string result;
  for (const std::string_view part : split_parts(without_prefix(stored_name))) {
    if (part.empty() || part == "." || part == "..") continue;
    const std::string cleaned = clean_part(part);
    if (cleaned.empty()) continue;
    if (!result.empty()) result.push_back('/');
    result += cleaned;
  }
  return result;
}

bool names_folder(std::string_view stored_name) {
  return !stored_name.empty() && is_separator(stored_name.back());
}

}  // namespace ravelin_updater
