#include "gui_adb/update/update_check.h"

#include <optional>

#include "gui_adb/update/archive_signature.h"
#include "gui_adb/update/file_io.h"
#include "gui_adb/update/https_client.h"
#include "gui_adb/update/version_record.h"
#include "gui_adb/update/version_tuple.h"
#include "platform/process.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;

std::optional<MinisignPublicKey> built_in_key(const std::string& line) {
  if (line.empty()) return std::nullopt;
  try {
    return parse_minisign_public_key(line);
  } catch (const SignatureError&) {
    return std::nullopt;
  }
}

enum class Fetched { verified, cancelled, failed };

// Downloads the archive, no longer than its signed size, with the progress window, and checks
// its signature. An archive known to be bad (too long, or failing its signature) is deleted at
// once so that nothing ever runs it; so is a cancelled one. `error` is set on failure.
Fetched fetch_verified_archive(const UpdateCheckConfig& config, const VersionRecord& record,
                               const SignedArchive& signed_archive, const MinisignPublicKey& key,
                               const fs::path& archive, UpdateDialogs& dialogs,
                               std::string& error) {
  auto remove_archive = [&] {
    std::error_code ignored;
    fs::remove(archive, ignored);
  };
  try {
    const auto progress = dialogs.show_progress(signed_archive.size);
    https_download(record.download_url, archive,
                   {.ca_bundle = config.ca_bundle,
                    .timeout = config.download_timeout,
                    .deadline = std::nullopt},
                   {.max_bytes = signed_archive.size, .progress = [&](std::uint64_t received) {
                      return progress->update(received);
                    }});
  } catch (const DownloadCancelled&) {
    remove_archive();
    return Fetched::cancelled;
  } catch (const BodyTooLarge&) {
    remove_archive();
    error = "the archive at " + record.download_url + " is larger than its signed size of " +
            std::to_string(signed_archive.size) + " bytes";
    return Fetched::failed;
  } catch (const std::exception& e) {
    error = e.what();
    return Fetched::failed;
  }
  try {
    verify_update_archive(archive, signed_archive, key);
  } catch (const std::exception& e) {
    remove_archive();
    error = e.what();
    return Fetched::failed;
  }
  return Fetched::verified;
}

bool run_check(const UpdateCheckConfig& config, const OpenUpdateDialogs& open_dialogs) {
  if (config.server_url.empty()) return false;
  const auto key = built_in_key(config.public_key);
  if (!key) return false;

  const HttpsResponse answer = https_get(config.server_url + "/version",
                                         {.ca_bundle = config.ca_bundle,
                                          .timeout = config.record_timeout,
                                          .deadline = config.record_deadline},
                                         MAX_VERSION_RECORD_BYTES);
  if (answer.status != 200) return false;
  const VersionRecord record = parse_version_record(answer.body);
  if (record.download_url.empty() || !record.minisig) return false;
  if (_version_tuple(record.version) <= _version_tuple(config.current_version)) return false;

  const fs::path updater = config.program_folder / platform::executable_name("RavelinUpdater");
  if (!fs::exists(updater)) return false;

  auto dialogs = open_dialogs();
  // A record signed by another key, for another version or without a size is refused before
  // the user is asked and before anything is fetched.
  std::optional<SignedArchive> signed_archive;
  try {
    signed_archive = check_archive_signature(*record.minisig, *key, record.version);
  } catch (const SignatureError& e) {
    dialogs->show_error(ERROR_TITLE, download_error_text(e.what()));
    return false;
  }
  if (!dialogs->ask_yes_no(QUESTION_TITLE, update_question_text(record.version))) return false;

  const fs::path archive = config.program_folder / UPDATE_ARCHIVE_NAME;
  std::string error;
  switch (fetch_verified_archive(config, record, *signed_archive, *key, archive, *dialogs, error)) {
    case Fetched::cancelled:
      return false;
    case Fetched::failed:
      dialogs->show_error(ERROR_TITLE, download_error_text(error));
      return false;
    case Fetched::verified:
      break;
  }
  dialogs.reset();  // the hidden window closes before the hand-over

  const LaunchProgram launch = config.launch ? config.launch : platform::launch_detached;
  launch(updater, {utf8_path(archive), utf8_path(config.program_folder)}, fs::current_path());
  return true;
}

}  // namespace

std::string update_question_text(const std::string& version) {
  return "Yeni bir sürüm mevcut (" + version + ").\nŞimdi indirip otomatik güncellensin mi?";
}

std::string download_error_text(const std::string& error) { return "İndirme başarısız: " + error; }

bool check_for_update(const UpdateCheckConfig& config, const OpenUpdateDialogs& open_dialogs) {
  // Start-up must go on whatever happens here: every failure (no network, a bad answer, a
  // missing updater, an updater that will not start) ends the check without a word.
  try {
    return run_check(config, open_dialogs);
  } catch (...) {
    return false;
  }
}

}  // namespace ravelin::update
