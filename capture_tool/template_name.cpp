/*
 * Checks the name and the card folder typed for a template before they become part of a path. Both
 * checks return a message for the user, or nothing when the text is acceptable. The name rules run
 * in a fixed order and stop at the first problem, and the later ones lean on the earlier ones.
 * Windows rules apply on every platform.
 */
#include "capture_tool/template_name.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

namespace ravelin::capture {
namespace {

constexpr std::string_view WINDOWS_REFUSED = "<>:\"|?*";
// Counted in bytes, so a Turkish letter such as ş takes two in UTF-8. With ".png.tmp" or
// ".png.bak" added, the longest name reaches 208 bytes, below the usual 255 limit.
constexpr std::size_t MAX_NAME_BYTES = 200;

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, which bytes above 127 are where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9: Windows opens the device, whatever the extension.
bool reserved_device_name(std::string_view name) {
  // Only the part before the first dot counts, so "con.old" is tested as "CON".
  const std::string stem = upper_ascii(name.substr(0, name.find('.')));
  constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return true;
  // The stem must be exactly four characters: "lpt3" is refused and "COM10" passes. The digit 0 is
  // refused as well.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::optional<std::string> template_name_problem(std::string_view name) {
  // Emptiness is tested first because front() and back() further down need at least one character.
  if (name.empty()) return "ad boş";
  if (name.size() > MAX_NAME_BYTES)
    return fmt::format("ad çok uzun (en çok {} bayt)", MAX_NAME_BYTES);
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "ad klasör ayırıcı (/ ya da \\) içeremez";
  if (name == "." || name.find("..") != std::string_view::npos) return "ad \"..\" içeremez";
  for (const char c : name) {
    // Without the cast, UTF-8 bytes could be negative and pass for control characters.
    if (static_cast<unsigned char>(c) < 32) return "ad kontrol karakteri içeremez";
    if (WINDOWS_REFUSED.find(c) != std::string_view::npos)
      return fmt::format("ad Windows'un dosya adlarında kabul etmediği '{}' karakterini içeriyor",
                         c);
  }
  if (name.back() == '.' || name.back() == ' ' || name.front() == ' ')
    return "ad boşlukla başlayamaz, nokta ya da boşlukla bitemez (Windows bunları siler)";
  if (reserved_device_name(name))
    return fmt::format("'{}' Windows'ta bir aygıt adı, dosya adı olamaz", name);
  // template_file appends the extension, so "sword.png" would end up as "sword.png.png".
  const std::string upper = upper_ascii(name);
  if (upper.size() >= 4 && upper.ends_with(".PNG")) return "adı \".png\" olmadan yaz";
  return std::nullopt;
}

std::optional<std::string> subfolder_problem(std::string_view subfolder) {
  // The match is exact, including case. An empty subfolder is refused here, although template_file
  // accepts one for buttons.
  for (const std::string_view known : {"askerler", "kahramanlar", "buyuler"})
    if (subfolder == known) return std::nullopt;
  return fmt::format("alt klasör '{}' değil: askerler, kahramanlar ya da buyuler olmalı",
                     subfolder);
}

}  // namespace ravelin::capture
