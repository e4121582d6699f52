// One capture and one tap through our client, against the adb command line doing the same
// through the same server and device. Prints the medians and the ratios with their targets.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include "adb_bridge/host_client.h"
#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"

namespace {

using ravelin::testing::DevsimProcess;
using ravelin::testing::PrivateAdbServer;
using ravelin::testing::run_process;

// Members are destroyed in reverse order, so the device and client go before the simulator and
// server they talk to. Keep the declaration order.
struct Link {
  std::unique_ptr<PrivateAdbServer> server;
  std::unique_ptr<DevsimProcess> devsim;
  std::unique_ptr<ravelin::AdbClient> client;
  std::shared_ptr<ravelin::AdbDevice> device;
};
// The benchmarks are plain functions that receive only their State, so they reach the link through
// this pointer. It must be set before any of them runs or cli() is called.
Link* active_link = nullptr;

// Puts the private server's port and the simulator's serial in front of the given words, so the
// command line takes the same route as our client.
std::vector<std::string> cli(std::vector<std::string> args) {
  std::vector<std::string> argv = {"adb", "-P", std::to_string(active_link->server->port()), "-s",
                                   active_link->devsim->serial()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

void BM_CaptureOurClient(benchmark::State& state) {
  for (auto _ : state) {
    // The whole call is timed, up to pixels in memory; DoNotOptimize keeps the unused result from
    // being discarded.
    cv::Mat rgb = active_link->device->screencap_rgb();
    benchmark::DoNotOptimize(rgb.data);
  }
}

// Decoding is part of the timed work, so this ends where our client's capture does: with an image
// in memory.
void BM_CaptureCliPngDecoded(benchmark::State& state) {
  for (auto _ : state) {
    auto result = run_process(cli({"exec-out", "screencap", "-p"}),
                              ravelin::testing::RunOptions().within(std::chrono::seconds(30)));
    std::vector<std::uint8_t> bytes(result.out.begin(), result.out.end());
    cv::Mat bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    if (bgr.empty()) state.SkipWithError("the CLI's PNG did not decode");
    benchmark::DoNotOptimize(bgr.data);
  }
}

void BM_CaptureCliRawToDevNull(benchmark::State& state) {
  std::string line;
  for (const auto& word : cli({"exec-out", "screencap"})) line += word + " ";
  // The words are joined unquoted, which works because none of them may contain a space or a shell
  // character. With exec, adb takes the shell's place instead of running as its child. The frame
  // is thrown away, so neither decoding nor storing it is measured.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec " + line + "> /dev/null"};
  for (auto _ : state) {
    auto result =
        run_process(argv, ravelin::testing::RunOptions().within(std::chrono::seconds(30)));
    if (result.exit_code != 0) state.SkipWithError("adb exec-out screencap failed");
  }
}

void BM_TapOurClient(benchmark::State& state) {
  for (auto _ : state) active_link->device->tap(10, 10);
}

void BM_TapCli(benchmark::State& state) {
  // Each round pays for starting an adb process as well as the device's own input command, whereas
  // our client taps through a device object that already exists.
  for (auto _ : state) {
    auto result = run_process(cli({"shell", "input", "tap", "10", "10"}),
                              ravelin::testing::RunOptions().within(std::chrono::seconds(30)));
    if (result.exit_code != 0) state.SkipWithError("adb shell input tap failed");
  }
}

// An odd count makes the median one of the measured runs rather than the mean of two.
constexpr int REPETITIONS = 7;

void register_benchmarks() {
  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> benchmarks[] = {
      {"CaptureOurClient", BM_CaptureOurClient},
      {"CaptureCliPngDecoded", BM_CaptureCliPngDecoded},
      {"CaptureCliRawToDevNull", BM_CaptureCliRawToDevNull},
      {"TapOurClient", BM_TapOurClient},
      {"TapCli", BM_TapCli}};
  for (auto [name, fn] : benchmarks) {
    // Real time is used because much of the work happens in other processes, which this process's
    // CPU time would miss. Only aggregates are reported, and the median among them is what the
    // ratios are built from.
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.3)
        ->Repetitions(REPETITIONS)
        ->ReportAggregatesOnly(true);
  }
}

// Keeps each benchmark's median (ms) for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // function_name is the bare registered name, without suffixes such as "/real_time", so
        // print_ratio can look it up directly. The time is already in the benchmark's unit,
        // milliseconds.
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

void print_ratio(const MedianReporter& r, const char* what, const char* slow, const char* fast,
                 double target) {
  auto s = r.medians.find(slow);
  auto f = r.medians.find(fast);
  // A benchmark left out by a filter has no median, and its ratio line is then skipped.
  if (s == r.medians.end() || f == r.medians.end()) return;
  // Slow over fast, so larger is better for our client: 30 ms against 6 ms gives 5.00x and meets a
  // target of 3.
  double ratio = s->second / f->second;
  std::printf("%-44s %7.2f ms vs %7.2f ms  ratio %6.2fx  (target >= %.1fx: %s)\n", what, f->second,
              s->second, ratio, target, ratio >= target ? "met" : "NOT MET");
}

Link start_link() {
  Link l;
  l.server = std::make_unique<PrivateAdbServer>(/*scan_emulator_ports=*/false);
  ravelin::testing::DevsimSettings settings;
  settings.adb_port = ravelin::testing::free_even_port();
  l.devsim = std::make_unique<DevsimProcess>(RAVELIN_DEVSIM_PATH, settings);
  l.client = ravelin::make_host_client("127.0.0.1", l.server->port());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Connecting and listing are repeated every 100 ms until the simulator shows up as ready. The
  // deadline is checked after an attempt, so at least one is made, and a failure to come online
  // ends in an exception.
  for (;;) {
    l.client->connect(l.devsim->serial(), 5.0);
    for (const auto& d : l.client->list_devices()) {
      if (d.serial == l.devsim->serial() && d.state == "device") {
        l.device = l.client->device(d.serial);
        return l;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("ravelin-devsim did not come online");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Link l = start_link();
  active_link = &l;
  // One capture before the measurements supplies the frame size for the heading and stays out of
  // the timings.
  cv::Mat frame = l.device->screencap_rgb();
  std::printf("device %s, %dx%d, adb server on port %d\n", l.devsim->serial().c_str(), frame.cols,
              frame.rows, l.server->port());

  register_benchmarks();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nmedians of %d repetitions:\n", REPETITIONS);
  print_ratio(reporter, "capture: ours vs CLI PNG + decode", "CaptureCliPngDecoded",
              "CaptureOurClient", 3.0);
  print_ratio(reporter, "capture: ours vs CLI raw to /dev/null", "CaptureCliRawToDevNull",
              "CaptureOurClient", 1.0);
  print_ratio(reporter, "tap: ours vs CLI shell input tap", "TapCli", "TapOurClient", 10.0);
  benchmark::Shutdown();
  active_link = nullptr;
  return 0;
}
