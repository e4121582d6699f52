// What one attack cycle costs the engine itself on the simulated game: the wall time of a
// cycle less the pauses it prescribes (timed around every sleep of its clock), the CPU time of
// the process per cycle, and the resident memory after the first and the fiftieth cycle.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bot_engine_adb/ravelin_adb.h"
#include "platform/scaled_clock.h"
#include "tests/headless/game_on_devsim.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace ravelin;
using namespace ravelin::testing;

constexpr double SPEED = 40;

// Passes everything to the clock beneath and adds up the real time spent sleeping.
class PauseTimingClock final : public Clock {
 public:
  explicit PauseTimingClock(std::shared_ptr<Clock> base) : base_(std::move(base)) {}
  double monotonic() override { return base_->monotonic(); }
  double wall() override { return base_->wall(); }
  void sleep_for(Seconds d) override {
    const auto began = std::chrono::steady_clock::now();
    base_->sleep_for(d);
    const double slept =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::lock_guard lock(mutex_);
    paused_ += slept;
  }
  double paused() {
    std::lock_guard lock(mutex_);
    return paused_;
  }

 private:
  std::shared_ptr<Clock> base_;
  std::mutex mutex_;
  double paused_ = 0;
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double resident_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

struct Rig {
  TempFolder program;
  std::unique_ptr<GameOnDevsim> game;
  std::shared_ptr<PauseTimingClock> clock;
  std::shared_ptr<RavelinAdb> engine;

  // `small_army`: one troop kind and no heroes or spells, for the long memory run.
  explicit Rig(bool small_army = false) {
    game = std::make_unique<GameOnDevsim>(RAVELIN_DEVSIM_PATH, SPEED, program.path());
    clock =
        std::make_shared<PauseTimingClock>(std::make_shared<ScaledClock>(system_clock(), SPEED));
    EngineSettings s;
    s.min_battle_time = 10;
    s.max_battle_time = 10;
    if (small_army) {
      s.selected_troops = std::vector<std::string>{"barbar"};
      s.selected_heroes = std::vector<std::string>{};
      s.selected_spells = std::vector<std::string>{};
    }
    EngineDeps deps;
    deps.clock = clock;
    deps.program_folder = program.path();
    auto bridge = std::make_unique<AdbBridge>(game->devsim().serial(), "127.0.0.1",
                                              game->server_port(), BridgeDeps{clock, nullptr});
    engine = std::make_shared<RavelinAdb>(
        s, [](std::string_view) {}, std::move(bridge), deps);
    engine->running = true;
  }
};

// One attack cycle per iteration; the counters are per cycle.
void BM_AttackCycleOwnCost(benchmark::State& state) {
  Rig rig;
  double own = 0, cpu = 0, paused = 0;
  std::int64_t won = 0;
  for (auto _ : state) {
    const double paused_before = rig.clock->paused();
    const double cpu_before = cpu_seconds();
    const auto began = std::chrono::steady_clock::now();
    won += rig.engine->attack_cycle() ? 1 : 0;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double cycle_paused = rig.clock->paused() - paused_before;
    own += wall - cycle_paused;
    paused += cycle_paused;
    cpu += cpu_seconds() - cpu_before;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["own_s_per_cycle"] = own / n;
  state.counters["cpu_s_per_cycle"] = cpu / n;
  state.counters["paused_real_s_per_cycle"] = paused / n;
  state.counters["paused_game_s_per_cycle"] = paused * SPEED / n;
  state.counters["cycles_won"] = static_cast<double>(won);
  if (won != state.iterations()) state.SkipWithError("a cycle failed");
}

// Fifty cycles on one engine: the resident memory must not grow past the first one's.
void BM_ResidentMemoryOverFiftyCycles(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig(/*small_army=*/true);
    rig.engine->attack_cycle();
    const double after_first = resident_mib();
    for (int n = 2; n <= 50; ++n) rig.engine->attack_cycle();
    const double after_fiftieth = resident_mib();
    state.counters["rss_mib_after_1"] = after_first;
    state.counters["rss_mib_after_50"] = after_fiftieth;
    state.counters["rss_growth_mib"] = after_fiftieth - after_first;
    state.counters["battles"] = static_cast<double>(rig.engine->battle_count.load());
  }
}

BENCHMARK(BM_AttackCycleOwnCost)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ResidentMemoryOverFiftyCycles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
