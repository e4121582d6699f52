/*
 * Decides where a template lives, writes it with the screen size it was cut from, and collects the
 * sizes recorded in existing files. A save writes a temporary file beside the target, copies an
 * existing target to a backup, and then renames the temporary over it. That order keeps the old
 * template in place until the new one is completely written.
 */
#include "capture_tool/template_store.h"

#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/template_catalogue.h"
#include "gui_adb/settings/settings_file.h"

namespace ravelin::capture {
namespace {

std::string shown(const std::filesystem::path& path) { return settings::path_text(path); }

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show only here; testing the stream earlier
  // could miss it.
  out.close();
  if (!out) throw TemplateSaveError(fmt::format("{} yazılamadı", shown(path)));
}

}  // namespace

std::filesystem::path template_file(const std::filesystem::path& program_folder,
                                    const std::string& subfolder, const std::string& name) {
  std::filesystem::path folder = TemplateFolders(program_folder).IMAGES_DIR;
  if (!subfolder.empty()) folder /= subfolder;
  // The extension is appended as text, so a dot inside the name survives: "a.b" becomes "a.b.png".
  return folder / (name + ".png");
}

SavedTemplate save_template(const std::filesystem::path& path, const cv::Mat& crop, cv::Size screen,
                            bool replace) {
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  // Refusing here comes before any folder or file is touched.
  if (exists && !replace)
    throw TemplateSaveError(
        fmt::format("{} zaten var — değiştirmek için --replace ekle (eski dosya {}.bak olarak "
                    "saklanır)",
                    shown(path), path.filename().string()));
  // Encoding precedes all disk changes, so an exception from it leaves the folder as it was.
  const std::string bytes = encode_template_png(crop, screen);
  std::filesystem::create_directories(path.parent_path(), error);
  if (error)
    throw TemplateSaveError(
        fmt::format("{} klasörü oluşturulamadı: {}", shown(path.parent_path()), error.message()));

  std::filesystem::path temporary = path;
  // The temporary shares the target's folder, which keeps the rename within one file system.
  temporary += ".tmp";
  write_bytes(temporary, bytes);
  SavedTemplate saved{path, std::nullopt};
  if (exists) {
    std::filesystem::path backup = path;
    backup += ".bak";
    // A copy, not a move, so the target never disappears in between. Only one backup is kept: each
    // replacement overwrites the previous one.
    std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
      std::filesystem::remove(temporary, error);
      throw TemplateSaveError(
          fmt::format("eski dosya {} olarak saklanamadı: {}", shown(backup), error.message()));
    }
    saved.backup = backup;
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // The text is saved first because the cleanup call below reuses the same error variable.
    const std::string reason = error.message();
    std::filesystem::remove(temporary, error);
    throw TemplateSaveError(fmt::format("{} yazılamadı: {}", shown(path), reason));
  }
  return saved;
}

std::vector<cv::Size> recorded_template_sizes(const std::filesystem::path& program_folder) {
  const TemplateFolders folders(program_folder);
  std::vector<cv::Size> sizes;
  for (const auto& folder :
       {folders.IMAGES_DIR, folders.SPELLS_DIR, folders.HEROES_DIR, folders.TROOPS_DIR}) {
    for (const std::string& name : _list_pngs(folder)) {
      const auto size = recorded_screen_size(folder / (name + ".png"));
      // Files that record no size are skipped. Repeated sizes stay in the list, because
      // crop_warnings counts the templates per size.
      if (size) sizes.push_back(*size);
    }
  }
  return sizes;
}

}  // namespace ravelin::capture
