#pragma once
// The update server and the signing key this build trusts, fixed when it is built.
#include <filesystem>
#include <string_view>

#include "gui_adb/update/update_check.h"

namespace ravelin::update {

// Empty when the build has none: no check is made.
extern const std::string_view SERVER_URL;
// Empty when the build has none: no update is ever offered.
extern const std::string_view UPDATE_PUBLIC_KEY;

// The check as the program runs it: the build's server and key, the system's certificate
// store, the updater started as a detached process.
UpdateCheckConfig built_in_update_config(const std::filesystem::path& program_folder);

}  // namespace ravelin::update
