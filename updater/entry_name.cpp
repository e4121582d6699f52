/*
 * Turns a stored archive name into a relative path by rebuilding it from its parts instead of
 * searching it for bad patterns. A network or drive prefix is cut first, the rest is split at both
 * kinds of slash, and each part is dropped or cleaned by itself before being joined with "/".
 * Since "." and ".." parts are dropped and separators come only from the join, the result cannot
 * climb out of the folder it is appended to. The functions share no state.
 */
#include "updater/entry_name.h"

#include <vector>

namespace ravelin_updater {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes from 0x80 up pass through, so UTF-8 names survive; the cast keeps them from comparing as
// negative where char is signed.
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
  // The third character must not be a separator, so "///a" is no network name; its leading empty
  // parts are dropped later.
  if (name.size() >= 3 && is_separator(name[0]) && is_separator(name[1]) &&
      !is_separator(name[2])) {
    const std::size_t server_end = end_of_part(name, 2);
    const std::size_t share_end =
        server_end < name.size() ? end_of_part(name, server_end + 1) : server_end;
    // "\\srv\share\a.txt" leaves "\a.txt"; a name with no share part leaves nothing.
    return name.substr(share_end);
  }
  if (name.size() >= 2 && is_drive_letter(name[0]) && name[1] == ':') return name.substr(2);
  return name;
}

std::vector<std::string_view> split_parts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The "<=" lets the last part through even when it is empty. For "a/b" the starts are 0 and 2,
  // and 4 ends the loop.
  while (start <= name.size()) {
    const std::size_t end = end_of_part(name, start);
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The second argument must already be in capitals; only the first is folded.
bool equals_ignoring_case(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// Windows opens these names as devices, also with any extension ("NUL.txt") and with blanks
// before the dot ("NUL .txt").
bool is_reserved_device_name(std::string_view part) {
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.front() == ' ') base.remove_prefix(1);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equals_ignoring_case(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (!equals_ignoring_case(stem, "COM") && !equals_ignoring_case(stem, "LPT")) return false;
  const std::string_view number = base.substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  // The superscript digits one to three (UTF-8), which Windows counts as digits here.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// The order matters: trimming can uncover a device name, so that test comes last. "NUL. " is
// trimmed to "NUL" and becomes "_NUL".
std::string clean_part(std::string_view part) {
  std::string cleaned(part);
  for (char& c : cleaned) {
    if (is_refused_by_windows(c)) c = '_';
  }
  while (!cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' ')) cleaned.pop_back();
  if (is_reserved_device_name(cleaned)) return "_" + cleaned;
  return cleaned;
}

}  // namespace

std::string sanitize_entry_name(std::string_view stored_name) {
  std::string result;
  for (const std::string_view part : split_parts(without_prefix(stored_name))) {
    if (part.empty() || part == "." || part == "..") continue;
    const std::string cleaned = clean_part(part);
    // A part such as "..." passes the test above but is trimmed to nothing.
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
