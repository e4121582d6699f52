#pragma once
// The simulated game as the device of a test or benchmark: ravelin-devsim with the game open
// and sped up, behind a private adb server, and its templates exported into the program folder.
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"

namespace ravelin::testing {

class GameOnDevsim {
 public:
  // Battles last an hour of game time unless the client ends them; throws when the templates
  // cannot be exported. The templates are cut at the display's size.
  GameOnDevsim(const std::string& devsim_executable, double speed,
               const std::filesystem::path& program_folder, int width = 1600, int height = 900)
      : server_(std::make_unique<PrivateAdbServer>(/*scan_emulator_ports=*/false)) {
    DevsimSettings settings;
    settings.adb_port = free_even_port();
    settings.width = width;
    settings.height = height;
    settings.app = "game";
    settings.extra_args = {"--speed",   std::to_string(speed), "--app-option",
                           "running=1", "--app-option",        "battle-time=3600"};
    devsim_ = std::make_unique<DevsimProcess>(devsim_executable, settings);
    const ProcessResult exported =
        run_process({devsim_executable, "export-templates", program_folder.string(), "--size",
                     std::to_string(width) + "x" + std::to_string(height)},
                    RunOptions().within(std::chrono::seconds(120)));
    if (exported.exit_code != 0) {
      throw std::runtime_error("export-templates failed: " + exported.out + exported.err);
    }
  }

  DevsimProcess& devsim() { return *devsim_; }
  int server_port() const { return server_->port(); }
  // The --server value of ravelin-headless.
  std::string server_address() const { return "127.0.0.1:" + std::to_string(server_port()); }

 private:
  std::unique_ptr<PrivateAdbServer> server_;
  std::unique_ptr<DevsimProcess> devsim_;
};

}  // namespace ravelin::testing
