#pragma once
// The update check's surroundings for tests: a program folder with a stand-in updater that
// records how it was started, a release key, a server that offers a signed archive, and
// dialogs that record what they were asked.
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui_adb/update/update_check.h"
#include "platform/process.h"
#include "tests/update/https_fixture.h"
#include "tests/update/minisign_tool.h"

namespace ravelin::update::testing {

class UpdateCheckFixture : public HttpsFixture {
 protected:
  void SetUp() override {
    HttpsFixture::SetUp();
    keys = make_minisign_keys(temp / "keys", "release");
    install_stand_in_updater();
  }

  void install_stand_in_updater() {
    const std::string record = updater_record.string();
    write_file(updater, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                            record + ".tmp' && mv '" + record + ".tmp' '" + record + "'\n");
    std::filesystem::permissions(updater, std::filesystem::perms(0755));
  }

  UpdateCheckConfig config() {
    UpdateCheckConfig c;
    c.server_url = server->url();
    c.public_key = keys.public_key_line;
    c.program_folder = program;
    c.ca_bundle = pki->ca_bundle().string();
    c.launch = [this](const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const std::filesystem::path& dir) {
      events.push_back("launch");
      platform::launch_detached(exe, args, dir);
    };
    return c;
  }

  class RecordingDialogs final : public UpdateDialogs {
   public:
    explicit RecordingDialogs(UpdateCheckFixture& owner) : owner_(owner) {
      owner_.events.push_back("open");
    }
    ~RecordingDialogs() override { owner_.events.push_back("close"); }
    bool ask_yes_no(const std::string& title, const std::string& text) override {
      owner_.events.push_back("ask " + title + " | " + text);
      return owner_.answer_yes;
    }
    void show_error(const std::string& title, const std::string& text) override {
      owner_.events.push_back("error " + title + " | " + text);
    }
    std::unique_ptr<DownloadProgress> show_progress(std::uint64_t total) override {
      owner_.events.push_back("progress of " + std::to_string(total));
      return std::make_unique<RecordingProgress>(owner_);
    }

   private:
    UpdateCheckFixture& owner_;
  };

  // Notes the bytes it is told of; asks to cancel once `cancel_at_bytes` have come.
  class RecordingProgress final : public DownloadProgress {
   public:
    explicit RecordingProgress(UpdateCheckFixture& owner) : owner_(owner) {}
    ~RecordingProgress() override {
      owner_.events.push_back("progress closed at " + std::to_string(owner_.progress.back()));
    }
    bool update(std::uint64_t received) override {
      owner_.progress.push_back(received);
      return !owner_.cancel_at_bytes || received < *owner_.cancel_at_bytes;
    }

   private:
    UpdateCheckFixture& owner_;
  };

  OpenUpdateDialogs dialogs() {
    return [this] { return std::make_unique<RecordingDialogs>(*this); };
  }

  bool run_check() { return check_for_update(config(), dialogs()); }

  // The trusted comment as the release tool writes it.
  static std::string release_comment(const std::string& version, std::size_t size,
                                     const std::string& name) {
    return "version:" + version + "\tsize:" + std::to_string(size) + "\tfile:" + name;
  }

  // Serves `bytes` at `name` and returns a signature for it by `signer` with the trusted
  // comment `comment` (by default the release tool's, naming `version`).
  std::string publish_archive(const std::string& name, const std::string& bytes,
                              const std::string& version, const MinisignKeys& signer,
                              std::optional<std::string> comment = std::nullopt) {
    const std::filesystem::path signed_copy = temp / "signing" / name;
    write_file(signed_copy, bytes);
    serve(name, bytes);
    return minisign_sign(signer, signed_copy,
                         comment.value_or(release_comment(version, bytes.size(), name)));
  }

  void publish_record(const nlohmann::json& record) { serve("version", record.dump()); }

  // A record for `version` whose archive is signed as the release tool signs it.
  void offer(const std::string& version) {
    archive_bytes = varied_bytes(700'000);
    const std::string minisig = publish_archive("archive.zip", archive_bytes, version, keys);
    publish_record(
        {{"version", version}, {"download_url", url("archive.zip")}, {"minisig", minisig}});
  }

  std::string question(const std::string& version) const {
    return "ask Güncelleme Mevcut | Yeni bir sürüm mevcut (" + version +
           ").\nŞimdi indirip otomatik güncellensin mi?";
  }

  bool archive_requested() const {
    for (const auto& request : server->requests())
      if (request.ends_with(".zip")) return true;
    return false;
  }

  // The events of an accepted download of `size` bytes that ended after `received`.
  std::vector<std::string> downloaded(const std::string& version, std::size_t size,
                                      std::size_t received) const {
    return {"open", question(version), "progress of " + std::to_string(size),
            "progress closed at " + std::to_string(received)};
  }

  // What the stand-in updater recorded: its working folder, then its arguments. Empty when
  // it has not run within the deadline.
  std::vector<std::string> updater_run(std::chrono::seconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!std::filesystem::exists(updater_record) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::istringstream in(read_file(updater_record));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines == std::vector<std::string>{"<missing>"}) lines.clear();
    return lines;
  }

  std::filesystem::path program = temp / "Ravelin Programı";
  std::filesystem::path updater = program / platform::executable_name("RavelinUpdater");
  std::filesystem::path archive = program / "_ravelin_update.zip";
  std::filesystem::path updater_record = temp / "updater-started.txt";
  MinisignKeys keys;
  std::string archive_bytes;
  bool answer_yes = true;
  std::optional<std::uint64_t> cancel_at_bytes;
  std::vector<std::string> events;
  std::vector<std::uint64_t> progress{0};  // every byte count the progress window was told
};

}  // namespace ravelin::update::testing
