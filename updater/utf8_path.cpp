/*
 * Converts through char8_t strings, which std::filesystem reads as UTF-8 on each platform,
 * whatever the narrow code page is.
 */
#include "updater/utf8_path.h"

namespace ravelin_updater {

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace ravelin_updater
