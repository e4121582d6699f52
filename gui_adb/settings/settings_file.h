#pragma once
// Reading and writing config_adb.json as a whole: one JSON object, written through a
// temporary file so that a failed save never leaves the user's file truncated.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gui_adb/settings/json_document.h"

namespace ravelin::settings {

inline constexpr std::string_view CONFIG_FILE_NAME = "config_adb.json";

#ifdef _WIN32
inline constexpr std::string_view TEXT_LINE_END = "\r\n";
#else
inline constexpr std::string_view TEXT_LINE_END = "\n";
#endif

// The settings file of a program folder.
std::filesystem::path config_path_in(const std::filesystem::path& program_folder);

// UTF-8 text of a path, for messages.
std::string path_text(const std::filesystem::path& path);

// A settings file that exists but cannot be used. what() is the whole message for an error
// box; problem() is the part after the file name.
class SettingsFileError : public std::runtime_error {
 public:
  SettingsFileError(const std::filesystem::path& path, const std::string& problem);
  const std::filesystem::path& path() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path path_;
  std::string problem_;
};

// The file's object, or none when the file does not exist. Throws SettingsFileError when it
// cannot be read, is not valid JSON, or its top level is not an object.
std::optional<Json> read_settings_object(const std::filesystem::path& path);

// Writes `object` in the file's form with `line_end` between lines: first to a temporary file
// beside `path`, then renamed over it. Throws SettingsFileError; the old file is then intact.
void write_settings_file(const std::filesystem::path& path, const Json& object,
                         std::string_view line_end = TEXT_LINE_END);

}  // namespace ravelin::settings
