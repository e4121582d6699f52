// scripts/demo-walk plays one battle on ravelin-devsim through a real adb server, and the
// game's events show that battle from the first opponent to the way home.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// Runs the demo script as a separate process against a real adb server and a forked simulator,
// then judges the battle from the event file the simulator writes. Set-up starts the server first,
// then the device, and waits until a shell command succeeds through adb. Every command's output
// goes to one log in the work folder, which is printed if the script fails. Ports, home and
// temporary folders belong to this process alone, and tear-down stops both helpers before deleting
// the folder.
class DemoWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("ravelin-walk-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "home");
    fs::create_directories(work_ / "tmp");
    // Process id 12345 gives slot 345, hence ports 23691 and 24690. Slots stop at 399, so the adb
    // range ends at 23799 and never reaches the device range.
    int slot = static_cast<int>(::getpid() % 400);
    adb_port_ = 23001 + 2 * slot;
    device_port_ = 24000 + 2 * slot;  // even, as an emulator's console/adb pair
    // adb keeps its keys under HOME, so this prefix leaves the user's own untouched. The trailing
    // space separates it from the command that follows.
    env_ = "HOME='" + (work_ / "home").string() + "' TMPDIR='" + (work_ / "tmp").string() + "' ";
    ASSERT_EQ(run(adb("start-server")), 0);
    start_device();
  }
  void TearDown() override {
    run(adb("kill-server"));
    // Tear-down also runs after a failed set-up, when the id may still be -1; kill with -1 would
    // signal every process the user may signal.
    if (device_pid_ > 0) {
      ::kill(device_pid_, SIGTERM);
      ::waitpid(device_pid_, nullptr, 0);
    }
    fs::remove_all(work_);
  }

  std::string adb(const std::string& args) {
    return env_ + RAVELIN_ADB_PATH + " -P " + std::to_string(adb_port_) + " " + args;
  }
  int run(const std::string& command) {
    int status = std::system((command + " >>'" + (work_ / "log.txt").string() + "' 2>&1").c_str());
    // A command ended by a signal has no exit code and is reported as -1, which no caller takes
    // for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void start_device() {
    device_pid_ = ::fork();
    // The child either becomes the simulator or leaves with _exit, so it never returns into the
    // test runner or runs its exit handlers.
    if (device_pid_ == 0) {
      std::string port = std::to_string(device_port_), events = (work_ / "events.jsonl").string();
      ::execl(RAVELIN_DEVSIM_PATH, RAVELIN_DEVSIM_PATH, "--port", port.c_str(), "--events",
              events.c_str(), "--seed", "17", "--speed", "4", "--app-option", "load-time=2",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(device_pid_, 0);
    std::string serial = "127.0.0.1:" + std::to_string(device_port_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      // Connecting is not enough: the shell command must also succeed, which shows that the device
      // itself answers.
      if (run(adb("connect " + serial)) == 0 &&
          run(adb("-s " + serial + " shell getprop sys.boot_completed")) == 0) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FAIL() << "device never answered";
  }
  std::vector<nlohmann::json> events(const std::string& type) {
    std::vector<nlohmann::json> out;
    std::ifstream in(work_ / "events.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      // With exceptions off, a half-written line comes back as discarded and is skipped.
      auto e = nlohmann::json::parse(line, nullptr, false);
      if (!e.is_discarded() && e.value("type", "") == type) out.push_back(e);
    }
    return out;
  }

  fs::path work_;
  std::string env_;
  int adb_port_ = 0, device_port_ = 0;
  pid_t device_pid_ = -1;
};

TEST_F(DemoWalkTest, OneBattleFromLaunchBackHome) {
  std::string bin = fs::path(RAVELIN_DEVSIM_PATH).parent_path().string();
  std::string command = env_ + "bash '" RAVELIN_DEMO_WALK "' '" + bin +
                        "' 127.0.0.1:" + std::to_string(adb_port_) +
                        " 127.0.0.1:" + std::to_string(device_port_) + " '" + work_.string() + "'";
  int status = run(command);
  // Read only after the script has ended, so a failure message carries its whole output.
  std::ifstream log(work_ / "log.txt");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << text;

  auto opponents = events("opponent");
  ASSERT_EQ(opponents.size(), 2u) << "the first opponent was skipped";
  auto begun = events("battle_begun");
  ASSERT_EQ(begun.size(), 1u);
  // The battle must carry the second opponent's loot, which shows that the first one was passed
  // over.
  EXPECT_EQ(begun[0]["loot"], opponents[1]["loot"]);
  auto ended = events("battle_ended");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["troops_kept"], 7);
  EXPECT_EQ(ended[0]["heroes_kept"], 1);
  auto screens = events("screen");
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens.back()["screen"], "home");
}

}  // namespace
