/*
 * Checks how the player's command is put together from defaults and environment overrides, how the
 * running check treats its answer, and how a launch is carried out. The code under test reads the
 * environment when called, so each test sets its variables first and calls afterwards. Most tests
 * pass in a function in place of the process list or the launcher; two use the real ones and need
 * Linux's /proc and a shell. The environment belongs to the whole process, so these tests must not
 * run side by side in one process.
 */
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "adb_bridge/emulator.h"

namespace ravelin {
namespace {

namespace fs = std::filesystem;

// The order matters: saved_ and the values array of the override test are matched to these names
// by position.
constexpr const char* OVERRIDES[] = {"RAVELIN_EMULATOR_EXE", "RAVELIN_EMULATOR_ARGS",
                                     "RAVELIN_EMULATOR_PROCESS"};

// Clears the overrides for each test and puts back whatever the environment had.
class Emulator : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : OVERRIDES) {
      const char* value = getenv(name);
      // Pushes one entry per name, set or not, which keeps saved_[i] in step with OVERRIDES[i].
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(OVERRIDES); ++i) {
      if (saved_[i]) {
        setenv(OVERRIDES[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(OVERRIDES[i]);
      }
    }
  }
  // None means the variable was unset; an empty string means it was set to nothing, and is
  // restored as such.
  std::vector<std::optional<std::string>> saved_;
};

using Args = std::vector<std::string>;

// The paths are spelled out here, while later tests compare with the constants, so a changed
// constant shows up in this test.
TEST_F(Emulator, TheCommandIsThePlayersWithoutOverrides) {
  const EmulatorCommand c = emulator_command();
  EXPECT_EQ(c.exe, "C:\\Program Files\\BlueStacks_nxt\\HD-Player.exe");
  EXPECT_EQ(c.args, (Args{"--instance", "Pie64"}));
  EXPECT_EQ(c.working_dir, "C:\\Program Files\\BlueStacks_nxt");
  EXPECT_EQ(c.process_name, "HD-Player.exe");
}

// The working directory follows an overridden executable: "/opt/sim dir/ravelin-devsim" gives
// "/opt/sim dir", and a bare "devsim" gives an empty one. The process name does not follow it and
// stays HD-Player.exe unless overridden itself.
TEST_F(Emulator, EnvironmentOverridesReplaceTheirPartsOnly) {
  struct Case {
    const char* exe;
    const char* args;
    const char* process;
    EmulatorCommand want;
  };
  // Arguments are split at runs of blanks and tabs: "--port 5575   --size\t1600x900 " gives four,
  // with no empty one from the triple blank or the trailing one.
  const Case cases[] = {
      {"/opt/sim dir/ravelin-devsim",
       nullptr,
       nullptr,
       {"/opt/sim dir/ravelin-devsim", {"--instance", "Pie64"}, "/opt/sim dir", "HD-Player.exe"}},
      {nullptr,
       "--port 5575   --size\t1600x900 ",
       nullptr,
       {BLUESTACKS_EXE,
        {"--port", "5575", "--size", "1600x900"},
        BLUESTACKS_WORKING_DIR,
        "HD-Player.exe"}},
      // Set but empty: no arguments at all.
      {nullptr, "", nullptr, {BLUESTACKS_EXE, {}, BLUESTACKS_WORKING_DIR, "HD-Player.exe"}},
      {nullptr,
       nullptr,
       "ravelin-devsim",
       {BLUESTACKS_EXE, {"--instance", "Pie64"}, BLUESTACKS_WORKING_DIR, "ravelin-devsim"}},
      // An empty exe or process name is no override.
      {"",
       nullptr,
       "",
       {BLUESTACKS_EXE, {"--instance", "Pie64"}, BLUESTACKS_WORKING_DIR, "HD-Player.exe"}},
      {"devsim", "-x", "devsim", {"devsim", {"-x"}, "", "devsim"}},
  };
  for (const auto& c : cases) {
    const char* values[] = {c.exe, c.args, c.process};
    for (std::size_t i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(OVERRIDES[i], values[i], 1);
      } else {
        // Without this, a value set by an earlier case would leak into this one. Null means unset
        // here, which for the arguments differs from "".
        unsetenv(OVERRIDES[i]);
      }
    }
    const EmulatorCommand got = emulator_command();
    SCOPED_TRACE(std::string("exe=") + (c.exe ? c.exe : "-") + " args=" + (c.args ? c.args : "-"));
    EXPECT_EQ(got.exe, c.want.exe);
    EXPECT_EQ(got.args, c.want.args);
    EXPECT_EQ(got.working_dir, c.want.working_dir);
    EXPECT_EQ(got.process_name, c.want.process_name);
  }
}

TEST_F(Emulator, RunningAsksForTheImageNameWithTenSecondsAndAnyTroubleCountsAsRunning) {
  std::string asked_name;
  std::chrono::milliseconds asked_limit{0};
  // Builds a process query that notes what it was asked and gives a fixed answer. The flag is
  // copied into it, as the parameter is gone once answer returns.
  auto answer = [&](bool running) {
    return [&, running](const std::string& name, std::chrono::milliseconds limit) {
      asked_name = name;
      asked_limit = limit;
      return running;
    };
  };
  EXPECT_TRUE(is_bluestacks_running(answer(true)));
  EXPECT_EQ(asked_name, "HD-Player.exe");
  EXPECT_EQ(asked_limit, std::chrono::seconds(10));
  EXPECT_FALSE(is_bluestacks_running(answer(false)));

  // The return type is written out because a body that only throws would be deduced as void.
  EXPECT_TRUE(is_bluestacks_running([](const std::string&, std::chrono::milliseconds) -> bool {
    throw std::runtime_error("the process list took too long");
  }));
  // An int is no std::exception, so only a catch-all handler turns this into "running".
  EXPECT_TRUE(is_bluestacks_running(
      [](const std::string&, std::chrono::milliseconds) -> bool { throw 42; }));
}

TEST_F(Emulator, RunningLooksForTheOverriddenProcessInTheRealProcessList) {
  // The test program itself is the one process sure to be running, so its own file name is looked
  // for.
  const auto self = fs::read_symlink("/proc/self/exe").filename().string();
  setenv("RAVELIN_EMULATOR_PROCESS", self.c_str(), 1);
  EXPECT_TRUE(is_bluestacks_running());
  setenv("RAVELIN_EMULATOR_PROCESS", ("no-such-player-" + std::to_string(getpid())).c_str(), 1);
  EXPECT_FALSE(is_bluestacks_running());
}

TEST_F(Emulator, StartHandsTheCommandToTheLauncherAndPassesItsErrorOn) {
  fs::path exe, dir;
  Args args;
  auto record = [&](const fs::path& e, const Args& a, const fs::path& d) {
    exe = e;
    args = a;
    dir = d;
  };
  start_bluestacks(record);
  EXPECT_EQ(exe, fs::path("C:\\Program Files\\BlueStacks_nxt\\HD-Player.exe"));
  EXPECT_EQ(args, (Args{"--instance", "Pie64"}));
  EXPECT_EQ(dir, fs::path("C:\\Program Files\\BlueStacks_nxt"));

  // Unlike the running check, which swallows exceptions, a failed start must reach the caller.
  EXPECT_THROW(start_bluestacks([](const fs::path&, const Args&, const fs::path&) {
                 throw std::runtime_error("cannot start HD-Player.exe");
               }),
               std::runtime_error);
}

TEST_F(Emulator, StartLaunchesTheOverriddenPlayerInItsOwnFolder) {
  // The process id keeps test programs running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("ravelin-emu-" + std::to_string(getpid()));
  // The blank in the name shows that the path reaches the system whole and is not split like the
  // arguments.
  const fs::path folder = root / "player dir";
  fs::create_directories(folder);
  const fs::path out = root / "record";
  const fs::path player = folder / "player.sh";
  // The script writes its working directory and each argument, every one ended by a zero byte, to
  // a temporary name and then renames it. The record thus appears complete; written in place, the
  // wait below could find it half filled. The unnamed stream closes at the end of this statement,
  // before the script is run.
  std::ofstream(player) << "#!/bin/sh\n{ printf '%s\\0' \"$PWD\" \"$@\"; } > '" << out.string()
                        << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  fs::permissions(player, fs::perms::owner_all);
  setenv("RAVELIN_EMULATOR_EXE", player.c_str(), 1);
  setenv("RAVELIN_EMULATOR_ARGS", "--port 5575 --seed 3", 1);

  start_bluestacks();

  // The record may appear only after start_bluestacks has returned, so it is polled for, up to ten
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(out)) << "the player did not start";
  std::ifstream in(out, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // The folder is made canonical because the temporary directory may be reached through a symbolic
  // link. The zeros are added as characters: a "\0" literal would count as an empty string and add
  // nothing.
  EXPECT_EQ(text, fs::canonical(folder).string() + '\0' + "--port" + '\0' + "5575" + '\0' +
                      "--seed" + '\0' + "3" + '\0');

  setenv("RAVELIN_EMULATOR_EXE", (folder / "missing-player").c_str(), 1);
  // A player that does not exist has to be reported by the call itself, not be lost in the started
  // process.
  EXPECT_THROW(start_bluestacks(), std::runtime_error);
  std::error_code ec;
  // With an error code, a failed clean-up does not throw and fail the test.
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace ravelin
