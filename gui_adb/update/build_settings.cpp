/*
 * Turns two build-time macros, each an empty string when undefined, into constants and copies them
 * with the program folder into an UpdateCheckConfig whose other members keep their defaults.
 */
#include "gui_adb/update/build_settings.h"

#ifndef RAVELIN_SERVER_URL
#define RAVELIN_SERVER_URL ""
#endif
#ifndef RAVELIN_UPDATE_PUBKEY
#define RAVELIN_UPDATE_PUBKEY ""
#endif

namespace ravelin::update {

const std::string_view SERVER_URL = RAVELIN_SERVER_URL;
const std::string_view UPDATE_PUBLIC_KEY = RAVELIN_UPDATE_PUBKEY;

UpdateCheckConfig built_in_update_config(const std::filesystem::path& program_folder) {
  UpdateCheckConfig config;
  config.server_url = std::string(SERVER_URL);
  config.public_key = std::string(UPDATE_PUBLIC_KEY);
  config.program_folder = program_folder;
  return config;
}

}  // namespace ravelin::update
