// The engine's own fast distribution of a 45-unit troop stack on ravelin-devsim's battle screen,
// in real time: once with the touchscreen writable (written touch events) and once with it
// read-only (`input tap` at a device's start-up cost, default 500 ms, --input-cost-ms=N).
// Timed from the engine's "hızlı dağıtım başlıyor" line to its "tükendi" line; the whole
// deployment from the same cycle's start of deployment to its "⏱️" line.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "adb_bridge/touch_probe.h"
#include "bench/adb/input_cost_option.h"
#include "bot_engine_adb/ravelin_adb.h"
#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace ravelin;
using namespace ravelin::testing;

constexpr int STACK = 45;

// Log lines with the moment they arrived.
class TimedLog {
 public:
  void add(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.push_back({std::chrono::steady_clock::now(), std::string(line)});
  }
  // Seconds from the first line containing `from` to the first later line containing `to`.
  double between(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].text.find(from) == std::string::npos) continue;
      for (std::size_t k = i + 1; k < lines_.size(); ++k)
        if (lines_[k].text.find(to) != std::string::npos)
          return std::chrono::duration<double>(lines_[k].at - lines_[i].at).count();
    }
    return -1;
  }
  void print() {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_) std::fprintf(stderr, "  %s\n", l.text.c_str());
  }

 private:
  struct Line {
    std::chrono::steady_clock::time_point at;
    std::string text;
  };
  std::mutex mutex_;
  std::vector<Line> lines_;
};

struct Rig {
  TempFolder program;
  std::unique_ptr<DevsimProcess> devsim;
  TimedLog log;
  std::unique_ptr<RavelinAdb> engine;
  std::string tap_path;

  Rig(PrivateAdbServer& server, bool writable, int input_cost_ms) {
    DevsimSettings settings;
    settings.adb_port = free_even_port();
    settings.app = "game";
    settings.extra_args = {"--input-cost-ms", std::to_string(input_cost_ms),
                           "--app-option",    "running=1",
                           "--app-option",    "troop-count=" + std::to_string(STACK),
                           "--app-option",    "battle-time=3600"};
    if (writable) settings.extra_args.push_back("--touch-writable");
    devsim = std::make_unique<DevsimProcess>(RAVELIN_DEVSIM_PATH, settings);
    const ProcessResult exported =
        run_process({RAVELIN_DEVSIM_PATH, "export-templates", program.path().string()},
                    ravelin::testing::RunOptions().within(std::chrono::seconds(120)));
    if (exported.exit_code != 0) throw std::runtime_error("export-templates failed");

    EngineSettings s;  // the first opponent is taken; no battle wait
    s.selected_troops = std::vector<std::string>{"barbar"};
    s.selected_heroes = std::vector<std::string>{};
    s.selected_spells = std::vector<std::string>{};
    EngineDeps deps;
    deps.program_folder = program.path();
    engine = std::make_unique<RavelinAdb>(
        s, [this](std::string_view line) { log.add(line); },
        std::make_unique<AdbBridge>(devsim->serial(), "127.0.0.1", server.port()), deps);
    engine->running = true;
    // After the bridge, which has the server connect to the device.
    tap_path = probe_tap_path("127.0.0.1", server.port(), devsim->serial()).description;
  }
};

PrivateAdbServer* server = nullptr;
int input_cost_ms = ravelin::bench::DEFAULT_INPUT_COST_MS;

void distribution(benchmark::State& state, bool writable) {
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig(*server, writable, input_cost_ms);
    state.ResumeTiming();
    const bool played = rig.engine->attack_cycle();
    const double stack = rig.log.between("hızlı dağıtım başlıyor", "tükendi");
    const double deployment = rig.log.between("Savaşçılar yerleştiriliyor", "Asker dağıtımı");
    std::size_t landed = 0;
    for (const auto& drop : rig.devsim->events("drop")) landed += drop.at("kept").get<bool>();
    if (!played || stack < 0 || landed != STACK) {
      rig.log.print();
      state.SkipWithError("the cycle did not land the whole stack");
      return;
    }
    state.SetIterationTime(stack);
    state.counters["stack_s"] = stack;
    state.counters["deployment_s"] = deployment;
    state.counters["landed"] = static_cast<double>(landed);
    std::printf("%s\n", rig.tap_path.c_str());
  }
}

void BM_EngineStack45Written(benchmark::State& state) { distribution(state, true); }
void BM_EngineStack45Input(benchmark::State& state) { distribution(state, false); }

}  // namespace

int main(int argc, char** argv) {
  input_cost_ms = ravelin::bench::take_input_cost_ms(argc, argv);
  benchmark::Initialize(&argc, argv);
  PrivateAdbServer adb(/*scan_emulator_ports=*/false);
  server = &adb;
  std::printf("devsim input start-up cost: %d ms (real time)\n", input_cost_ms);
  benchmark::RegisterBenchmark("EngineStack45Written", BM_EngineStack45Written)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("EngineStack45Input", BM_EngineStack45Input)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
