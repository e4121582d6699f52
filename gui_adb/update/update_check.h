#pragma once
// The check at start-up: asks the update server for a newer version and, when the user
// accepts, downloads and verifies its archive and hands over to RavelinUpdater.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace ravelin::update {

inline constexpr const char* CURRENT_VERSION = "1.0.0";
inline constexpr const char* UPDATE_ARCHIVE_NAME = "_ravelin_update.zip";

inline constexpr const char* QUESTION_TITLE = "Güncelleme Mevcut";
inline constexpr const char* ERROR_TITLE = "Güncelleme Hatası";
// "Yeni bir sürüm mevcut ({version}).\nŞimdi indirip otomatik güncellensin mi?"
std::string update_question_text(const std::string& version);
// "İndirme başarısız: {error}"
std::string download_error_text(const std::string& error);

// The download's progress window; destroying it closes the window.
class DownloadProgress {
 public:
  virtual ~DownloadProgress() = default;
  // The bytes received so far, as they arrive and about once a second while none do. False
  // once the user has asked to cancel.
  virtual bool update(std::uint64_t received) = 0;
};

// The modal dialogs of the check. An object stands for the hidden window that owns them: it
// exists from before the question until the check is done. Texts are shown as they are,
// never read as markup: they carry what the server sent.
class UpdateDialogs {
 public:
  virtual ~UpdateDialogs() = default;
  // A yes/no question; true for yes.
  virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
  virtual void show_error(const std::string& title, const std::string& text) = 0;
  // Shown until the result is destroyed; `total` is the archive's signed size.
  virtual std::unique_ptr<DownloadProgress> show_progress(std::uint64_t total) = 0;
};
// Creates the hidden owner window; destroying the result closes it.
using OpenUpdateDialogs = std::function<std::unique_ptr<UpdateDialogs>()>;

using LaunchProgram =
    std::function<void(const std::filesystem::path& exe, const std::vector<std::string>& args,
                       const std::filesystem::path& working_dir)>;

struct UpdateCheckConfig {
  std::string server_url;  // https, no trailing slash; empty: no check at all
  std::string public_key;  // minisign public key line; empty or invalid: no update offered
  std::filesystem::path program_folder;
  std::string current_version = CURRENT_VERSION;
  std::string ca_bundle;  // empty: the system's store
  Seconds record_timeout{6};
  // The whole request for the record, however slowly its bytes come: start-up waits no longer.
  Seconds record_deadline{15};
  Seconds download_timeout{60};
  LaunchProgram launch;  // empty: a detached process
};

// True when RavelinUpdater has been started and Ravelin must exit now. Never throws: every
// failure is false; only a refused signature and a failed download are shown to the user, and
// a cancelled download is as silent as a no.
bool check_for_update(const UpdateCheckConfig& config, const OpenUpdateDialogs& open_dialogs);

}  // namespace ravelin::update
