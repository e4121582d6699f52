// Cost per log line: the disk log (queue, writer thread, stamp, flush per line) against the
// plain way, fprintf + fflush of the stamped line on the logging thread itself. Batches of
// BATCH lines, each waited for on disk, so that both sides pay for every line's write.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "gui_adb/run_control/disk_log.h"
#include "platform/clock.h"
#include "platform/local_time.h"

namespace {

namespace fs = std::filesystem;
using ravelin::run_control::DiskLog;
using ravelin::run_control::DiskLogOptions;

constexpr int BATCH = 256;
const std::string LINE = "🔍 Rakip aranıyor... Altın: 1,234,567 İksir: 987,654 Kara: 12,345";

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "ravelin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_FprintfFflush(benchmark::State& state) {
  BenchFolder folder;
  std::FILE* file = std::fopen((folder.path() / "plain.log").string().c_str(), "ab");
  const auto clock = ravelin::system_clock();
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      const std::string stamp =
          ravelin::platform::clock_text(ravelin::platform::local_time(clock->wall()));
      std::fprintf(file, "%s %s\n", stamp.c_str(), LINE.c_str());
      std::fflush(file);
    }
  }
  std::fclose(file);
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_DiskLogWritten(benchmark::State& state) {
  BenchFolder folder;
  DiskLog log(DiskLogOptions{.folder = folder.path()});
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) log.write(LINE);
    log.flush();
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

// What the logging thread itself pays: the call returns once the line is queued.
void BM_DiskLogCaller(benchmark::State& state) {
  BenchFolder folder;
  DiskLog log(DiskLogOptions{.folder = folder.path()});
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) log.write(LINE);
    state.PauseTiming();
    log.flush();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

}  // namespace

BENCHMARK(BM_FprintfFflush)->UseRealTime();
BENCHMARK(BM_DiskLogWritten)->UseRealTime();
BENCHMARK(BM_DiskLogCaller)->UseRealTime();
BENCHMARK_MAIN();
