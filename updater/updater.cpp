/*
 * Runs the update from the argument check to the restart and turns the outcome into an exit
 * status. install converts exceptions from unpacking and copying into a message, so that
 * run_updater can clean up in both cases before it reports. The order matters: the program gets
 * time to exit before its files are replaced, and it is started again only when install returned
 * no message.
 */
#include "updater/updater.h"

#include <exception>
#include <optional>

#include "updater/archive_extract.h"
#include "updater/update_copy.h"
#include "updater/utf8_path.h"
#include "updater/wait_for_exit.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;

// The failure's description, or nothing when the install went through.
std::optional<std::string> install(const fs::path& archive, const fs::path& extraction_folder,
                                   const fs::path& installation_folder, std::ostream& out) {
  try {
    extract_archive(archive, extraction_folder);
    copy_update(extraction_folder, installation_folder, out);
    return std::nullopt;
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

// Leftovers are harmless and the user can do nothing about them here.
void remove_quietly(const fs::path& extraction_folder, const fs::path& archive) {
  std::error_code ignored;
  fs::remove_all(extraction_folder, ignored);
  fs::remove(archive, ignored);
}

}  // namespace

fs::path extraction_folder_for(const fs::path& archive) {
  fs::path folder = archive;
  // += adds no separator: up.zip gives up.zip_extracted beside the archive, where /= would give a
  // path below the file.
  folder += "_extracted";
  return folder;
}

int run_updater(const std::vector<std::string>& arguments, const UpdaterSystem& system,
                std::ostream& out, std::ostream& err) {
  if (arguments.size() < 2) {
    out << USAGE_LINE << '\n' << std::flush;
    return EXIT_USAGE;
  }
  const fs::path archive = utf8_path(arguments[0]);
  const fs::path installation_folder = utf8_path(arguments[1]);
  const fs::path main_executable = installation_folder / utf8_path(MAIN_EXECUTABLE_NAME);

  wait_for_exit(main_executable, WAIT_LIMIT, system);
  system.sleep(PAUSE_AFTER_WAIT);

  const fs::path extraction_folder = extraction_folder_for(archive);
  std::error_code ignored;
  // Files left from an earlier run would otherwise be copied into the installation.
  fs::remove_all(extraction_folder, ignored);

  const std::optional<std::string> failure =
      install(archive, extraction_folder, installation_folder, out);
  remove_quietly(extraction_folder, archive);
  if (failure) {
    err << *failure << '\n' << std::flush;
    return EXIT_INSTALL_FAILED;
  }

  // The install step is over by now, so a failed start is only reported and the status stays
  // EXIT_DONE.
  try {
    system.start(main_executable, installation_folder);
  } catch (const std::exception& error) {
    out << "Yeniden başlatma hatası: " << error.what() << '\n' << std::flush;
  }
  return EXIT_DONE;
}

}  // namespace ravelin_updater
