#pragma once
// The update check's surroundings for tests: a program folder with a stand-in updater that
// records how it was started, a release key, a server that offers a signed archive, and
// dialogs that record what they were asked.
#include <chrono>
#include <filesystem>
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

   private:
    UpdateCheckFixture& owner_;
  };

  OpenUpdateDialogs dialogs() {
    return [this] { return std::make_unique<RecordingDialogs>(*this); };
  }

  bool run_check() { return check_for_update(config(), dialogs()); }

  // Serves `bytes` at `name` and returns a signature for it by `signer`, naming `version`.
  std::string publish_archive(const std::string& name, const std::string& bytes,
                              const std::string& version, const MinisignKeys& signer) {
    const std::filesystem::path signed_copy = temp / "signing" / name;
    write_file(signed_copy, bytes);
    serve(name, bytes);
    return minisign_sign(signer, signed_copy, "version:" + version + "\tfile:" + name);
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
  std::vector<std::string> events;
};

}  // namespace ravelin::update::testing
