// Speed of the engine's readings, each against its reference, in one run:
//   _ocr_number on a loot crop   vs  the tesseract command-line program on the same prepared
//                                    image (a program calling Tesseract as a subprocess)
//   check_loot on a 1600x900 frame (median)
//   find_button                  vs  a bare matchTemplate + minMaxLoc on the same images
//   read_resources (the three loot reads of one preview, CPU time, one preview per face in
//   turn)                        vs  today's reader on the same previews
// The ratios are printed after the table, from the medians of the repetitions.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "bench/engine_read/todays_loot_reader.h"
#include "bot_engine_adb/image_io.h"
#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "bot_engine_adb/screen/text.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/loot_corpus.h"
#include "tests/support/loot_faces.h"

namespace {

using namespace ravelin;

// Images, template file and engine shared by the benchmarks, so that both sides of a ratio work
// from the same images. The order of the steps matters: the crop and the button are cut from
// preview, and the template is on disk before the engine is built on the folder.
struct Fixture {
  Fixture() {
    // The process id keeps two runs at the same time out of each other's folder.
    folder =
        std::filesystem::temp_directory_path() / fmt::format("ravelin-engine-bench-{}", ::getpid());
    std::filesystem::create_directories(folder / "images_adb");
    preview = testing::generate_loot_corpus(1, 7).front().frame;
    for (const auto& one :
         testing::generate_loot_corpus(static_cast<int>(testing::loot_faces().size()), 11)) {
      previews.push_back(one.frame);
    }
    crop = crop_ratio(preview, default_loot_regions().at("gold")).clone();
    // Prepared here, outside the timed loops: BM_OcrNumber_Cli pays for starting the program,
    // loading the PNG and reading it, but not for preparing the image.
    prepared_png = folder / "prepared.png";
    write_image(prepared_png, prepare_number_image(crop));

    // A button cut from the frame itself, as a template taken at the device's size.
    button = preview(cv::Rect(700, 400, 120, 60)).clone();
    write_image(folder / "images_adb" / "saldir_ana.png", button);

    // The serial added here and the one given to AdbBridge below must stay the same, or the bridge
    // would ask for a device the fake was never given.
    auto device = std::make_shared<testing::FakeAdbState>();
    device->add_device("127.0.0.1:5555", {1600, 900});
    EngineSettings settings;
    settings.deploy_points = std::vector<cv::Point>{{100, 200}};
    EngineDeps deps;
    deps.program_folder = folder;
    engine = std::make_unique<RavelinAdb>(
        settings, [](std::string_view) {},
        std::make_unique<AdbBridge>(std::make_unique<testing::FakeAdbClient>(device),
                                    "127.0.0.1:5555"),
        deps);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path folder;
  cv::Mat preview;
  std::vector<cv::Mat> previews;  // one per face
  cv::Mat crop;
  cv::Mat button;
  std::filesystem::path prepared_png;
  std::unique_ptr<RavelinAdb> engine;
};

// Built on the first call and reused after that. Each benchmark calls it before its loop, so the
// set-up, which falls to whichever runs first, stays out of the timings.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_OcrNumber_Api(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.engine->_ocr_number(f.crop));
}

void BM_OcrNumber_Cli(benchmark::State& state) {
  Fixture& f = fixture();
  // --psm 6 has Tesseract treat the image as one uniform block of text. Its stderr is dropped to
  // keep messages out of the results table.
  const std::string command =
      fmt::format("tesseract '{}' stdout --psm 6 -c tessedit_char_whitelist=0123456789 2>/dev/null",
                  f.prepared_png.string());
  for (auto _ : state) {
    // popen starts a shell, so a missing tesseract still gives a valid pipe and shows only at
    // pclose, through the shell's exit code 127.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("cannot start tesseract");
      break;
    }
    // fgets takes at most 255 characters at a time; the pieces are joined until end of file, so
    // the program's output is drained before pclose waits for it.
    std::array<char, 256> buffer{};
    std::string text;
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) text += buffer.data();
    if (pclose(pipe) != 0) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("tesseract failed");
      break;
    }
    benchmark::DoNotOptimize(digits_value(text));
  }
}

void BM_CheckLoot(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.engine->check_loot(f.preview));
}

void BM_LootReads_Engine(benchmark::State& state) {
  Fixture& f = fixture();
  TesseractOcr ocr;
  // Starts at 0 in each run and wraps after the last face, so that the faces weigh nearly the
  // same: with 5 previews, 12 iterations read the first two three times and the others twice.
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_resources(f.previews[next], default_loot_regions(), ocr));
    next = (next + 1) % f.previews.size();
  }
}

void BM_LootReads_Today(benchmark::State& state) {
  Fixture& f = fixture();
  TesseractOcr ocr;
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        bench::todays_read_resources(f.previews[next], default_loot_regions(), ocr));
    next = (next + 1) % f.previews.size();
  }
}

// The template was cut from this same frame, so the frame holds an exact copy of it at (700, 400).
void BM_FindButton(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.engine->find_button(f.preview, "saldir_ana"));
}

void BM_BareMatchTemplate(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Declared inside the loop, so allocating the score map is timed on each pass. A 1600x900
    // frame and the 120x60 button give 1481x841 scores.
    cv::Mat scores;
    cv::matchTemplate(f.preview, f.button, scores, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point where;
    cv::minMaxLoc(scores, nullptr, &best, nullptr, &where);
    benchmark::DoNotOptimize(best);
  }
}

// At least 2 are needed: a single repetition yields no aggregates, and RatioReporter would find no
// median.
constexpr int REPETITIONS = 5;
BENCHMARK(BM_OcrNumber_Api)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OcrNumber_Cli)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CheckLoot)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LootReads_Engine)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LootReads_Today)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindButton)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareMatchTemplate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

// Prints the table as usual and keeps the medians for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Every benchmark here reports in milliseconds.
      if (run.aggregate_name == "median") {
        // function_name is the bare name, such as BM_CheckLoot, without the repetition suffix, so
        // print_ratios can look it up by that literal. Renaming a benchmark means changing it
        // there too.
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
        cpu_medians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
  }
  void print_ratios() const {
    // A benchmark left out by a filter or ended by an error has no median and counts as 0, which
    // the checks below use to avoid dividing by it.
    const auto ms = [&](const char* name) {
      const auto it = medians_.find(name);
      return it == medians_.end() ? 0.0 : it->second;
    };
    fmt::print(
        "\nmedians: ocr_number {:.2f} ms, CLI {:.2f} ms, check_loot {:.2f} ms, "
        "find_button {:.2f} ms, bare match {:.2f} ms\n",
        ms("BM_OcrNumber_Api"), ms("BM_OcrNumber_Cli"), ms("BM_CheckLoot"), ms("BM_FindButton"),
        ms("BM_BareMatchTemplate"));
    // Real time, because the command line's work is done in a child process that this thread's CPU
    // time does not include. 100 ms against 4 ms prints 25.0x.
    if (ms("BM_OcrNumber_Api") > 0) {
      fmt::print("_ocr_number is {:.1f}x faster than the command line (target: at least 20x)\n",
                 ms("BM_OcrNumber_Cli") / ms("BM_OcrNumber_Api"));
    }
    const auto cpu_ms = [&](const char* name) {
      const auto it = cpu_medians_.find(name);
      return it == cpu_medians_.end() ? 0.0 : it->second;
    };
    // Below 1 the engine's reader is the cheaper one: 45 ms against 60 ms prints 0.75.
    if (cpu_ms("BM_LootReads_Today") > 0) {
      fmt::print(
          "three loot reads of one preview: {:.2f} ms CPU (target: under 60), today's reader "
          "{:.2f} ms: ratio {:.2f}\n",
          cpu_ms("BM_LootReads_Engine"), cpu_ms("BM_LootReads_Today"),
          cpu_ms("BM_LootReads_Engine") / cpu_ms("BM_LootReads_Today"));
    }
    if (ms("BM_BareMatchTemplate") > 0) {
      fmt::print("find_button / bare matchTemplate = {:.3f} (target: at most 1.05)\n",
                 ms("BM_FindButton") / ms("BM_BareMatchTemplate"));
    }
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> cpu_medians_;
};

}  // namespace

int main(int argc, char** argv) {
  ensure_single_thread_ocr(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Initialize has taken the benchmark flags out of argv; anything left is unknown and ends the
  // run before a benchmark starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The medians are complete only once every selected benchmark has run.
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
