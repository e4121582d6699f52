/*
 * Loads and saves one JSON object as a file, turning file, parse and serialization failures into a
 * SettingsFileError that carries the path. Reading goes from a status check through a binary read
 * to parsing, and a missing file gives an empty result instead of an error. Saving builds the text
 * first, then fills a temporary sibling and renames it over the target, so the target itself is
 * untouched until that last step.
 */
#include "gui_adb/settings/settings_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include <fmt/format.h>

namespace ravelin::settings {
namespace fs = std::filesystem;

namespace {

// The name stays in the target's own folder, so the later rename does not have to cross file
// systems. A seed of 0x1f turns "a.json" into "a.json.0000001f.tmp"; the random tag makes it
// unlikely that two saves share a file.
std::filesystem::path temporary_sibling(const fs::path& path) {
  std::random_device seed;
  const auto tag = fmt::format("{:08x}", seed());
  fs::path temp = path;
  temp += "." + tag + ".tmp";
  return temp;
}

std::string system_reason(const std::error_code& error) { return error.message(); }

}  // namespace

fs::path config_path_in(const fs::path& program_folder) {
  return program_folder / std::string(CONFIG_FILE_NAME);
}

std::string path_text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

SettingsFileError::SettingsFileError(const fs::path& path, const std::string& problem)
    : std::runtime_error(
          fmt::format("Ayar dosyası kullanılamıyor: {}\n{}", path_text(path), problem)),
      path_(path),
      problem_(problem) {}

std::optional<Json> read_settings_object(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Tested before `error`, because a missing file can set the error code as well.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) throw SettingsFileError(path, "dosya okunamadı: " + system_reason(error));
  if (status.type() != fs::file_type::regular) {
    throw SettingsFileError(path, "bu bir dosya değil");
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) throw SettingsFileError(path, std::string("dosya açılamadı: ") + std::strerror(errno));
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw SettingsFileError(path, "dosya okunamadı");

  Json object;
  try {
    object = parse_json_text(text);
  } catch (const JsonSyntaxError& syntax) {
    throw SettingsFileError(path, syntax.what());
  }
  if (!object.is_object()) {
    throw SettingsFileError(path, "en üst düzeyde bir JSON nesnesi ({...}) olmalı");
  }
  return object;
}

void write_settings_file(const fs::path& path, const Json& object, std::string_view line_end) {
  std::string text;
  // Serializing before the temporary file exists means that a value that cannot be written leaves
  // nothing on disk.
  try {
    text = write_python_json(object, line_end);
  } catch (const std::invalid_argument& bad_value) {
    throw SettingsFileError(path, std::string("yazılamadı: ") + bad_value.what());
  }

  const fs::path temp = temporary_sibling(path);
  {
    // The enclosing block closes the stream before the rename, which Windows can refuse while the
    // file is open.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      throw SettingsFileError(path, std::string("yazılamadı: ") + std::strerror(errno));
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      // Taken before close() and remove(), which may overwrite errno.
      const std::string reason = std::strerror(errno);
      out.close();
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw SettingsFileError(path, "yazılamadı: " + reason);
    }
  }
  std::error_code error;
  fs::rename(temp, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw SettingsFileError(path, "yazılamadı: " + system_reason(error));
  }
}

}  // namespace ravelin::settings
