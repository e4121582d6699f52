#pragma once
// RavelinUpdater's main sequence: wait for Ravelin to end, unpack the archive, copy it over
// the installation folder, clean up, start Ravelin again.
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "updater/updater_system.h"

namespace ravelin_updater {

#ifdef _WIN32
inline constexpr std::string_view MAIN_EXECUTABLE_NAME = "Ravelin.exe";
#else
inline constexpr std::string_view MAIN_EXECUTABLE_NAME = "Ravelin";
#endif

inline constexpr std::string_view USAGE_LINE =
    "Kullanım: RavelinUpdater.exe <zip_yolu> <kurulum_klasoru>";
inline constexpr std::chrono::milliseconds PAUSE_AFTER_WAIT{1'000};

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_USAGE = 1;
inline constexpr int EXIT_INSTALL_FAILED = 2;

// The archive's path with "_extracted" appended to its text.
std::filesystem::path extraction_folder_for(const std::filesystem::path& archive);

// arguments: those after the program name (archive path, installation folder; more are
// ignored). Returns the exit status.
int run_updater(const std::vector<std::string>& arguments, const UpdaterSystem& system,
                std::ostream& out, std::ostream& err);

}  // namespace ravelin_updater
