// Taps per second through Debian's adb server onto ravelin-devsim: written touch events against
// `input tap`, with devsim's `input` given the start-up cost of a real device (default 500 ms,
// --input-cost-ms=N to change it; in real time, no speed-up), and a 45-unit fast distribution:
// 45 bridge taps at the engine's fast pace of 25-40 ms.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "adb_bridge/adb_bridge.h"
#include "adb_bridge/host_client.h"
#include "adb_bridge/touch_probe.h"
#include "bench/adb/input_cost_option.h"
#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"

namespace {

using ravelin::testing::DevsimProcess;
using ravelin::testing::DevsimSettings;
using ravelin::testing::PrivateAdbServer;

// The bridge is declared last so that it is destroyed first, while its simulator still exists.
struct Device {
  std::unique_ptr<DevsimProcess> devsim;
  std::unique_ptr<ravelin::AdbBridge> bridge;
};

// Set in main before use: start_device needs the server, and the benchmark functions, which
// receive only a State, need the two devices.
PrivateAdbServer* server = nullptr;
Device* written = nullptr;
Device* input = nullptr;

// The two devices differ only in the --touch-writable flag; the input cost and the server are the
// same, so a difference in speed comes from the tap path.
Device start_device(bool writable, int input_cost_ms) {
  DevsimSettings settings;
  settings.adb_port = ravelin::testing::free_even_port();
  settings.extra_args = {"--input-cost-ms", std::to_string(input_cost_ms)};
  if (writable) settings.extra_args.push_back("--touch-writable");
  Device d;
  d.devsim = std::make_unique<DevsimProcess>(RAVELIN_DEVSIM_PATH, settings);
  d.bridge = std::make_unique<ravelin::AdbBridge>(d.devsim->serial(), "127.0.0.1", server->port());
  return d;
}

void taps(benchmark::State& state, Device& device) {
  int x = 100;
  // x goes from 100 to 1400 in steps of 13 and then starts again. The wrap tests for equality,
  // which works because 1300 is exactly 100 steps; a step that does not divide 1300 would run past
  // the end.
  for (auto _ : state) device.bridge->tap(x, 200), x = x == 1400 ? 100 : x + 13;
  state.counters["taps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 45 taps spread over drop points with the engine's fast pause after each.
void distribution(benchmark::State& state, Device& device) {
  // The fixed seed gives both devices the same pauses and lets main add them up again. The
  // generator lives outside the loop, so later rounds draw new values.
  std::mt19937 random(45);
  std::uniform_real_distribution<double> pause(0.025, 0.04);
  for (auto _ : state) {
    for (int i = 0; i < 45; ++i) {
      // As 9 and 5 share no factor, the 45 taps hit 45 different points, with x from 300 to 1100
      // and y from 300 to 540.
      device.bridge->tap(300 + (i % 9) * 100, 300 + (i % 5) * 60);
      std::this_thread::sleep_for(std::chrono::duration<double>(pause(random)));
    }
  }
}

void BM_TapWritten(benchmark::State& state) { taps(state, *written); }
void BM_TapInput(benchmark::State& state) { taps(state, *input); }
void BM_Distribution45Written(benchmark::State& state) { distribution(state, *written); }
void BM_Distribution45Input(benchmark::State& state) { distribution(state, *input); }

// Keeps the mean seconds per iteration of each benchmark: 60 taps in 0.6 s are stored as 0.01.
// Runs are still passed on to the console reporter for printing.
class Medians : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration)
        seconds[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  const int cost = ravelin::bench::take_input_cost_ms(argc, argv);
  benchmark::Initialize(&argc, argv);
  PrivateAdbServer adb(/*scan_emulator_ports=*/false);
  server = &adb;
  // Both devices are declared after the server, so they are torn down before it.
  Device fast = start_device(true, cost);
  Device slow = start_device(false, cost);
  written = &fast;
  input = &slow;
  // Printing the probe's findings shows which tap path each device really takes, without which the
  // comparison below could not be interpreted.
  for (Device* d : {&fast, &slow}) {
    auto report = ravelin::probe_tap_path("127.0.0.1", adb.port(), d->devsim->serial());
    std::printf("%s: %s\n", d->devsim->serial().c_str(), report.description.c_str());
  }
  std::printf("devsim input start-up cost: %d ms (real time)\n", cost);

  benchmark::RegisterBenchmark("TapWritten", BM_TapWritten)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(60);
  // Fewer rounds than for written taps, since each one carries the input start-up cost: at 500 ms,
  // ten already take about 5 s.
  benchmark::RegisterBenchmark("TapInput", BM_TapInput)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(10);
  benchmark::RegisterBenchmark("Distribution45Written", BM_Distribution45Written)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("Distribution45Input", BM_Distribution45Input)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  Medians reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto at = [&](const char* name) {
    // A benchmark that was filtered out reads as 0, and the checks below use that to avoid
    // dividing by zero.
    return reporter.seconds.count(name) ? reporter.seconds[name] : 0.0;
  };
  if (at("TapWritten") > 0 && at("TapInput") > 0) {
    const double ratio = at("TapInput") / at("TapWritten");
    std::printf("\ntaps/s: written %.1f, input tap %.2f; ratio %.1fx (target >= 10x: %s)\n",
                1 / at("TapWritten"), 1 / at("TapInput"), ratio, ratio >= 10 ? "met" : "NOT MET");
  }
  if (at("Distribution45Written") > 0) {
    // The same seed and range as in distribution() repeat the pauses of its first round. With a
    // mean of 32.5 ms they come to roughly 1.46 s, time that no tap path can save.
    std::mt19937 random(45);
    std::uniform_real_distribution<double> pause(0.025, 0.04);
    double paused = 0;
    for (int i = 0; i < 45; ++i) paused += pause(random);
    std::printf(
        "45-unit distribution: written %.2f s, input tap %.2f s; %.2f s of each is the "
        "engine's pause after every tap\n",
        at("Distribution45Written"), at("Distribution45Input"), paused);
  }
  benchmark::Shutdown();
  return 0;
}
