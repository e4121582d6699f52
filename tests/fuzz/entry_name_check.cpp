// Names stored in an update archive, turned into paths inside the extraction folder.
#include <string>
#include <vector>

#include "tests/fuzz/promise.h"
#include "updater/entry_name.h"

namespace ravelin::fuzz {
namespace {

// Puts one fuzzed name through the sanitiser as it stands, below a folder and with its two
// separators exchanged, and judges the results by rules written out here. A result must come out
// unchanged when sanitised again and, unless empty, split at '/' into parts usable as Windows file
// names. parts_of keeps empty parts, so that a stray slash shows: "a//b" gives "a", "" and "b".
std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Windows opens these as devices, whatever follows the first dot and whatever the case.
bool is_device_name(std::string_view part) {
  // Cutting comes before stripping: "nul .txt" becomes "nul " and then "nul", which counts as a
  // device.
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.front() == ' ') base.remove_prefix(1);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = ascii_upper(base);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$")
    return true;
  // Just one digit may follow: "COM1" is a device, "COM10" and "COM" are not. The superscript
  // digits are two UTF-8 bytes each, so the one-character test cannot match them.
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";  // ¹ ² ³
}

bool refused_by_windows(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and pass for
  // control characters.
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("<>:\"|?*\\").find(c) != std::string_view::npos;
}

void check_name(std::string_view stored) {
  const std::string name = ravelin_updater::sanitize_entry_name(stored);
  require(ravelin_updater::sanitize_entry_name(name) == name,
          "sanitising a sanitised name changed it");
  require(ravelin_updater::names_folder(stored) ==
              (!stored.empty() && (stored.back() == '/' || stored.back() == '\\')),
          "a folder entry is one whose name ends with a separator");
  // An empty result is allowed; parts_of would turn it into one empty part and fail it below.
  if (name.empty()) return;
  for (char c : name) require(!refused_by_windows(c), "a character Windows refuses is left");
  for (std::string_view part : parts_of(name)) {
    require(!part.empty(), "an empty part (leading, doubled or trailing slash) is left");
    require(part != "." && part != "..", "a \".\" or \"..\" part is left");
    require(part.back() != '.' && part.back() != ' ', "a part ends with a dot or a blank");
    require(!is_device_name(part), "a reserved device name is left");
  }
}

}  // namespace

void check_entry_name(Input input) {
  const std::string_view stored = as_text(input);
  check_name(stored);
  // The same name below a folder, and with the other separator.
  check_name("dir/" + std::string(stored));
  std::string swapped(stored);
  for (char& c : swapped) {
    if (c == '/')
      c = '\\';
    else if (c == '\\')
      c = '/';
  }
  check_name(swapped);
}

}  // namespace ravelin::fuzz
