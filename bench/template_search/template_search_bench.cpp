// Cold: every search sees a new frame (one that differs from the cached ones only near its
// bottom, as consecutive screenshots do). Warm: the same frame, another template.
#include <array>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/template_search/template_search_fftw.h"
#include "bot_engine_adb/template_search/template_search_searcher.h"

namespace {

const cv::Size DISPLAY(1600, 900);

cv::Mat screen(std::uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat image(DISPLAY, CV_8UC3);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(image, image, cv::Size(0, 0), 2.0);
  return image;
}

// Screens that differ only in the card bar: the worst case for recognising a frame by its pixels.
std::vector<cv::Mat> consecutive_screens(int count) {
  const cv::Mat base = screen(1);
  std::vector<cv::Mat> screens;
  for (int i = 0; i < count; ++i) {
    cv::Mat next = base.clone();
    cv::rectangle(next, cv::Rect(100 + 40 * i, 820, 30, 30), cv::Scalar(i * 50, 255, 0),
                  cv::FILLED);
    screens.push_back(next);
  }
  return screens;
}

// A slightly noisy cut, so that no score reaches 1 and every search scans the whole map.
cv::Mat templ_from(const cv::Mat& frame, cv::Size size, int place, std::uint64_t seed) {
  cv::Mat templ = frame(cv::Rect({150 + 97 * place, 100 + 53 * place}, size)).clone();
  cv::Mat grain(size, CV_8UC3);
  cv::RNG(seed).fill(grain, cv::RNG::UNIFORM, 0, 6);
  return templ + grain;
}

cv::Size templ_size(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

void report_memory(benchmark::State& state, const ravelin::TemplateSearcher& searcher) {
  const auto stats = searcher.stats();
  state.counters["held_MB"] = static_cast<double>(stats.bytes_held) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(stats.peak_bytes) / 1e6;
}

void BM_MatchTemplate(benchmark::State& state) {
  const cv::Mat frame = screen(1);
  const cv::Mat templ = templ_from(frame, templ_size(state), 3, 7);
  cv::Mat scores;
  for (auto _ : state) {
    cv::matchTemplate(frame, templ, scores, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point place;
    cv::minMaxLoc(scores, nullptr, &best, nullptr, &place);
    benchmark::DoNotOptimize(best);
  }
}

// The bot's steady state: a new screenshot, a template seen before.
void BM_ColdFrame(benchmark::State& state) {
  const std::vector<cv::Mat> frames = consecutive_screens(3);  // more than the cache keeps
  const cv::Mat templ = templ_from(frames[0], templ_size(state), 3, 7);
  ravelin::TemplateSearcher searcher;
  for (const cv::Mat& frame : frames) benchmark::DoNotOptimize(searcher.best_match(frame, templ));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(searcher.best_match(frames[next], templ));
    next = (next + 1) % frames.size();
  }
  report_memory(state, searcher);
}

// A new screenshot and a template not in the cache either.
void BM_ColdFrameAndTemplate(benchmark::State& state) {
  const std::vector<cv::Mat> frames = consecutive_screens(3);
  std::vector<cv::Mat> templs;
  for (int i = 0; i < 7; ++i) templs.push_back(templ_from(frames[0], templ_size(state), i, 7));
  ravelin::TemplateSearcher searcher;
  auto search = [&](std::size_t turn) {
    return searcher.best_match(frames[turn % frames.size()], templs[turn % templs.size()]);
  };
  // Fills the caches first: their memory is then in use, as after a minute of play.
  for (std::size_t turn = 0; turn < templs.size(); ++turn) benchmark::DoNotOptimize(search(turn));
  std::size_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(search(next++));
  report_memory(state, searcher);
}

// The same frame with a second template, both seen before: step 5a, the wall upgrade.
void BM_WarmFrame(benchmark::State& state) {
  const cv::Mat frame = screen(1);
  const std::array<cv::Mat, 2> templs = {templ_from(frame, templ_size(state), 3, 7),
                                         templ_from(frame, templ_size(state), 5, 8)};
  ravelin::TemplateSearcher searcher;
  for (const cv::Mat& templ : templs) benchmark::DoNotOptimize(searcher.best_match(frame, templ));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(searcher.best_match(frame, templs[next]));
    next = 1 - next;
  }
  report_memory(state, searcher);
}

// The same frame with a template not in the cache.
void BM_WarmFrameNewTemplate(benchmark::State& state) {
  const cv::Mat frame = screen(1);
  std::vector<cv::Mat> templs;
  for (int i = 0; i < 7; ++i) templs.push_back(templ_from(frame, templ_size(state), i, 7));
  ravelin::TemplateSearcher searcher;
  for (const cv::Mat& templ : templs) benchmark::DoNotOptimize(searcher.best_match(frame, templ));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(searcher.best_match(frame, templs[next]));
    next = (next + 1) % templs.size();
  }
  report_memory(state, searcher);
}

// The engine's case: the shared searcher's limits (no frame kept), each search a new screenshot
// and, every other time, a template not in the cache. RAVELIN_SEARCH_WISDOM names a wisdom file
// for measured plans, as the engine runs with; without it the plans are estimated.
void BM_EngineSearch(benchmark::State& state) {
  if (const char* wisdom = std::getenv("RAVELIN_SEARCH_WISDOM")) {
    ravelin::measure_search_plans(wisdom);
  }
  const std::vector<cv::Mat> frames = consecutive_screens(3);
  std::vector<cv::Mat> templs;
  for (int i = 0; i < 4; ++i) templs.push_back(templ_from(frames[0], templ_size(state), i, 7));
  ravelin::TemplateSearcher searcher({.frames = 0, .templates = 1, .idle_buffers = 2});
  auto search = [&](std::size_t turn) {
    return searcher.best_match(frames[turn % frames.size()], templs[(turn / 2) % templs.size()]);
  };
  benchmark::DoNotOptimize(search(0));
  ravelin::template_search::PaddedTransforms::finish_measuring();
  for (std::size_t turn = 0; turn < 8; ++turn) benchmark::DoNotOptimize(search(turn));
  std::size_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(search(next++));
  report_memory(state, searcher);
}

// One colour channel of a frame to its spectrum: FFTW, as the searcher does it, against
// OpenCV's own transform at its optimal size (which 1600 x 900 already is).
void BM_ChannelTransformFftw(benchmark::State& state) {
  const auto& transforms =
      ravelin::template_search::PaddedTransforms::for_frame(DISPLAY.height, DISPLAY.width);
  ravelin::template_search::FftwMemory data(transforms.bins() * sizeof(std::complex<float>),
                                            nullptr);
  cv::Mat real(DISPLAY.height, static_cast<int>(transforms.real_stride()), CV_32F,
               data.as<float>());
  for (auto _ : state) {
    state.PauseTiming();
    cv::randu(real, 0, 255);
    state.ResumeTiming();
    transforms.forward_filled_rows(data.as<std::complex<float>>(), DISPLAY.height);
    benchmark::DoNotOptimize(data.as<float>()[0]);
  }
}

void BM_ChannelTransformCvDft(benchmark::State& state) {
  cv::Mat real(cv::getOptimalDFTSize(DISPLAY.height), cv::getOptimalDFTSize(DISPLAY.width), CV_32F);
  cv::randu(real, 0, 255);
  cv::Mat spectrum;
  for (auto _ : state) {
    cv::dft(real, spectrum, 0, 0);
    benchmark::DoNotOptimize(spectrum.data);
  }
}

void template_sizes(benchmark::internal::Benchmark* bench) {
  bench->Args({60, 60})->Args({120, 50})->Args({200, 80});
  // Process time: matchTemplate may use helper threads; the searcher does not.
  bench->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  bench->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ChannelTransformFftw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ChannelTransformCvDft)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MatchTemplate)->Apply(template_sizes)->MinTime(2.0);
BENCHMARK(BM_ColdFrame)->Apply(template_sizes);
BENCHMARK(BM_ColdFrameAndTemplate)->Apply(template_sizes);
BENCHMARK(BM_WarmFrame)->Apply(template_sizes);
BENCHMARK(BM_WarmFrameNewTemplate)->Apply(template_sizes);
BENCHMARK(BM_EngineSearch)->Apply(template_sizes);

}  // namespace

BENCHMARK_MAIN();
