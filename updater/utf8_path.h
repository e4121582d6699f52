#pragma once
// Command-line arguments and messages are UTF-8; file names are the platform's own paths.
#include <filesystem>
#include <string>
#include <string_view>

namespace ravelin_updater {

std::filesystem::path utf8_path(std::string_view text);
std::string path_utf8(const std::filesystem::path& path);

}  // namespace ravelin_updater
