// Ten battles with wall upgrades every three, played by ravelin-headless on a simulated device
// that suffers every fault of the matrix in turn, in the middle of a battle or between the
// engine's steps. The run must end by itself with the battle count, the loot totals and the
// walls paid equal to the device's own record.
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/fault_matrix/emulator_stand_in.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {
namespace {

using namespace std::chrono_literals;

// Game and engine both run this much faster than real time.
constexpr double SPEED = 30;
constexpr int BATTLES = 10;
constexpr int WALL_INTERVAL = 3;
// The whole run, sanitizer builds included; it normally takes a small part of this.
constexpr auto RUN_LIMIT = 780s;
// A run that counts no battle for this long is stuck; one battle normally takes seconds.
constexpr auto STALL_LIMIT = 150s;

// When a fault strikes: after `begun` battles have begun on the device (the middle of that
// battle), or once the engine's log holds `line` `times` times (between its steps).
struct Fault {
  std::string name;
  std::function<std::string()> command;
  std::size_t begun = 0;
  std::string line = "";
  std::size_t times = 0;
};

// What happened to one fault while the run went on.
struct Injection {
  std::string answer;
  std::int64_t counted_before = -1;
};

std::int64_t counted_battles(const ChildProcess& run) {
  static const std::regex done("^✅ Savaş #([0-9]+) tamamlandı!");
  std::int64_t last = 0;
  std::smatch m;
  for (const std::string& line : run.lines())
    if (std::regex_search(line, m, done)) last = std::stoll(m[1]);
  return last;
}

class FaultMatrixTest : public ::testing::Test {
 protected:
  bool due(const Fault& fault, const ChildProcess& run) const {
    if (fault.begun > 0) return device_->events("battle_begun").size() >= fault.begun;
    std::size_t seen = 0;
    for (const std::string& line : run.lines()) seen += line.rfind(fault.line, 0) == 0 ? 1 : 0;
    return seen >= fault.times;
  }

  void SetUp() override {
    server_ = std::make_unique<PrivateAdbServer>(/*scan_emulator_ports=*/false);
    device_ = std::make_unique<EmulatorStandIn>(
        work_.path(), free_emulator_port(), SPEED,
        std::vector<std::string>{"running=1", "battle-time=3600", "wall-price=300000"});
    device_->launch();
    const ProcessResult exported =
        run_process({RAVELIN_DEVSIM_PATH, "export-templates", program_.path().string()},
                    RunOptions().within(120s));
    ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
    std::ofstream(program_.path() / "config_adb.json") << nlohmann::json{
        {"serial", device_->serial()},
        {"thresholds", {{"gold", 0}, {"elixir", 0}, {"dark", 0}}},
        {"battle_time", {{"min", 5}, {"max", 6}}},
        {"repeat", BATTLES},
        {"wall_upgrade_enabled", true},
        {"wall_upgrade_interval", WALL_INTERVAL}}.dump();
  }

  TempFolder work_;
  TempFolder program_;
  std::unique_ptr<PrivateAdbServer> server_;
  std::unique_ptr<EmulatorStandIn> device_;
};

TEST_F(FaultMatrixTest, TenBattlesSurviveEveryFaultWithNothingLost) {
  const int first_port = std::stoi(device_->serial().substr(device_->serial().rfind(':') + 1));
  const std::string won = "✅ Savaş #";
  // The crash and the dropped link strike inside a battle; a battle given up there is left on
  // the device and must be closed by the next cycle. The wall upgrades after battles 3, 6 and 9
  // stay clear of the faults except the exit.
  std::vector<Fault> faults = {
      {"crash-game", [] { return "crash-game"; }, 1},
      {"drop-adb", [] { return "drop-adb"; }, 3},
      {"popup", [] { return "popup"; }, 0, won, 4},
      {"garble-capture", [] { return "garble-capture"; }, 0, won, 5},
      {"exit", [] { return "exit"; }, 0, "✅ Duvar yükseltmesi onaylandı", 2},
      {"move-port", [&] { return "move-port " + std::to_string(free_emulator_port(first_port)); },
       0, won, 7},
      // 30 s of the game's time, which runs SPEED times faster than the device's own clock.
      {"offline 30", [] { return fmt::format("offline {:.3f}", 30.0 / SPEED); }, 0, won, 8},
  };

  ChildProcess run(
      {RAVELIN_HEADLESS_PATH, "--folder", program_.path().string(), "--server",
       "127.0.0.1:" + std::to_string(server_->port()), "--time-scale", fmt::format("{}", SPEED)},
      work_.path() / "headless.txt", ChildOptions().with_env(device_->environment()));

  // Each fault a moment after its battle has begun, while the troops go down.
  const auto began = std::chrono::steady_clock::now();
  int status = -1;
  std::vector<Injection> injections(faults.size());
  std::size_t next = 0;
  std::int64_t progress = 0;
  auto progressed = began;
  while (std::chrono::steady_clock::now() - began < RUN_LIMIT &&
         std::chrono::steady_clock::now() - progressed < STALL_LIMIT) {
    if (const std::int64_t counted = counted_battles(run); counted > progress) {
      progress = counted;
      progressed = std::chrono::steady_clock::now();
    }
    if (next < faults.size() && due(faults[next], run)) {
      if (faults[next].begun > 0) std::this_thread::sleep_for(100ms);  // into the deployment
      Injection& injection = injections[next];
      injection.counted_before = counted_battles(run);
      injection.answer = device_->control(faults[next].command());
      ++next;
    }
    if (const std::optional<int> ended = run.poll()) {
      status = *ended;
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  const double minutes =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / 60;

  const std::vector<std::string> lines = run.lines();
  const std::string log_text = run.output_text();
  ASSERT_EQ(status, 0) << "the run did not end by itself (" << minutes << " min)\n" << log_text;
  ASSERT_FALSE(lines.empty());

  // The device's record; a relaunched device appends to the same file.
  std::int64_t ended = 0, crashed = 0;
  for (const nlohmann::json& e : device_->events("battle_ended"))
    (e.at("reason") == "crash" ? crashed : ended) += 1;
  std::int64_t gold = 0, elixir = 0, dark = 0;
  for (const nlohmann::json& e : device_->events("battle_begun")) {
    gold += e.at("loot").at("gold").get<std::int64_t>();
    elixir += e.at("loot").at("elixir").get<std::int64_t>();
    dark += e.at("loot").at("dark").get<std::int64_t>();
  }
  std::int64_t walls_paid = 0;
  const std::vector<nlohmann::json> payments = device_->events("walls_paid");
  for (const nlohmann::json& e : payments) walls_paid += e.at("walls").get<std::int64_t>();
  std::size_t injected = 0;
  for (const nlohmann::json& e : device_->events("fault")) injected += e.at("source") == "control";

  // The engine's account.
  const nlohmann::json stats = nlohmann::json::parse(lines.back());
  // Battles the engine gave up after their deployment began and closed in a later cycle.
  std::int64_t abandoned = 0;
  for (const std::string& line : lines)
    abandoned += line.rfind("↩️ Ana ekranda değiliz", 0) == 0 ? 1 : 0;
  // The engine counts a battle once its end step ran, found it a button or not: the crashed
  // one too. Every other battle the device saw begin was given up and closed.
  EXPECT_EQ(stats.at("battles").get<std::int64_t>(), BATTLES) << log_text;
  EXPECT_EQ(device_->events("battle_begun").size(), static_cast<std::size_t>(BATTLES + abandoned));
  EXPECT_EQ(ended, BATTLES - 1 + abandoned) << "battles the device saw finished";
  EXPECT_LE(abandoned, 1) << "only the dropped link can make the engine give a battle up";
  EXPECT_EQ(stats.at("total_gold").get<std::int64_t>(), gold);
  EXPECT_EQ(stats.at("total_elixir").get<std::int64_t>(), elixir);
  EXPECT_EQ(stats.at("total_dark").get<std::int64_t>(), dark);

  static const std::regex paying("^🧱 ([0-9]+) duvar (altınla|iksirle) yükseltiliyor\\.\\.\\.");
  std::int64_t walls_confirmed = 0, confirmations = 0, pending = 0;
  std::smatch m;
  for (const std::string& line : lines) {
    if (std::regex_search(line, m, paying)) pending = std::stoll(m[1]);
    if (line.rfind("✅ Duvar yükseltmesi onaylandı", 0) == 0) {
      walls_confirmed += pending;
      ++confirmations;
    }
  }
  EXPECT_EQ(confirmations, static_cast<std::int64_t>(payments.size())) << log_text;
  // The dialog opens with one wall chosen; the engine's number counts the walls it added.
  EXPECT_EQ(walls_confirmed + confirmations, walls_paid);
  EXPECT_GE(confirmations, 1) << "no wall upgrade went through";

  // Every fault reached the device and the run went on after it.
  std::cout << "fault            answer  battles counted: at the fault  at the next fault or end\n";
  for (std::size_t i = 0; i < faults.size(); ++i) {
    const Injection& injection = injections[i];
    const std::int64_t after = i + 1 < faults.size() ? injections[i + 1].counted_before
                                                     : stats.at("battles").get<std::int64_t>();
    std::cout << fmt::format("{:<16} {:<7} {:>29}  {:>24}\n", faults[i].name, injection.answer,
                             injection.counted_before, after);
    EXPECT_EQ(injection.answer, "ok") << faults[i].name;
    EXPECT_GE(injection.counted_before, 0) << faults[i].name << " was never injected";
    EXPECT_LT(injection.counted_before, BATTLES) << faults[i].name << " came after the run's end";
  }
  EXPECT_EQ(injected, faults.size());
  EXPECT_EQ(crashed, 1) << "only the crash-game fault ends a battle by a crash";
  EXPECT_TRUE(run.printed("♻️ BlueStacks kapanmış, yeniden başlatılıyor...")) << log_text;
  std::cout << fmt::format(
      "faults injected: {}, runs completed: 1, {} battles, {} given up and closed, {} walls, "
      "{:.2f} min\n",
      faults.size(), stats.at("battles").get<std::int64_t>(), abandoned, walls_paid, minutes);
  if (std::getenv("RAVELIN_SHOW_LOG") != nullptr) std::cout << log_text;
}

}  // namespace
}  // namespace ravelin::testing
