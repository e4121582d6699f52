#include "bot_engine_adb/template_search/template_search_fftw.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fftw3.h>
#include <opencv2/core.hpp>

namespace ravelin::template_search {

namespace {

// Measured plans run about 1.5 times faster but take seconds to make for each display size,
// which would stall the first search of a run.
constexpr unsigned PLANNER_FLAGS = FFTW_ESTIMATE;

std::mutex& planner_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Lengths from `length` to a quarter above it made of few small factors: a power of two times
// one of these, and OpenCV's own choice. Which runs fastest depends on FFTW's codelets, not on
// the length alone (1024 rows run faster than 900).
std::vector<int> padded_lengths(int length) {
  std::vector<int> lengths = {cv::getOptimalDFTSize(length)};
  const long limit = static_cast<long>(length) + length / 4;
  for (const int odd : {1, 3, 5, 9, 15, 25, 45, 75}) {
    long candidate = odd;
    while (candidate < length) candidate *= 2;
    if (candidate <= limit) lengths.push_back(static_cast<int>(candidate));
  }
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

// FFTW's own estimate of a search's transforms at this size, from plans that touch no memory.
// Called with the planner lock held.
double estimated_cost(int rows, int cols) {
  const std::size_t bins = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols / 2 + 1);
  // Never written to: estimating plans leave their arrays alone, so no page is touched.
  FftwMemory single(bins * sizeof(std::complex<float>), nullptr);
  FftwMemory twofold(bins * sizeof(std::complex<double>), nullptr);
  fftwf_plan forward = fftwf_plan_dft_r2c_2d(rows, cols, single.as<float>(),
                                             single.as<fftwf_complex>(), FFTW_ESTIMATE);
  fftw_plan inverse = fftw_plan_dft_c2r_2d(rows, cols, twofold.as<fftw_complex>(),
                                           twofold.as<double>(), FFTW_ESTIMATE);
  double cost = -1;
  if (forward != nullptr && inverse != nullptr) {
    cost = fftwf_estimate_cost(forward) + fftw_estimate_cost(inverse);
  }
  if (forward != nullptr) fftwf_destroy_plan(forward);
  if (inverse != nullptr) fftw_destroy_plan(inverse);
  return cost;
}

}  // namespace

FftwMemory::FftwMemory(std::size_t bytes, ByteMeter* meter) : bytes_(bytes), meter_(meter) {
  data_ = fftw_malloc(bytes);
  if (data_ == nullptr) throw std::bad_alloc();
  if (meter_ != nullptr) meter_->add(bytes_);
}

FftwMemory::FftwMemory(FftwMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      meter_(std::exchange(other.meter_, nullptr)) {}

FftwMemory& FftwMemory::operator=(FftwMemory&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    meter_ = std::exchange(other.meter_, nullptr);
  }
  return *this;
}

FftwMemory::~FftwMemory() { release(); }

void FftwMemory::release() noexcept {
  if (data_ == nullptr) return;
  fftw_free(data_);
  if (meter_ != nullptr) meter_->remove(bytes_);
  data_ = nullptr;
  bytes_ = 0;
}

const PaddedTransforms& PaddedTransforms::for_size(int rows, int cols) {
  std::lock_guard lock(planner_mutex());
  return made_for_size(rows, cols);
}

// Called with the planner lock held.
const PaddedTransforms& PaddedTransforms::made_for_size(int rows, int cols) {
  static std::map<std::pair<int, int>, std::unique_ptr<PaddedTransforms>> made;
  auto& slot = made[{rows, cols}];
  if (!slot) slot.reset(new PaddedTransforms(rows, cols));
  return *slot;
}

const PaddedTransforms& PaddedTransforms::for_frame(int rows, int cols) {
  static std::map<std::pair<int, int>, std::pair<int, int>> chosen;
  std::lock_guard lock(planner_mutex());
  auto found = chosen.find({rows, cols});
  if (found == chosen.end()) {
    std::pair<int, int> best(cv::getOptimalDFTSize(rows), cv::getOptimalDFTSize(cols));
    double best_cost = -1;
    for (const int padded_rows : padded_lengths(rows)) {
      for (const int padded_cols : padded_lengths(cols)) {
        const double cost = estimated_cost(padded_rows, padded_cols);
        if (cost >= 0 && (best_cost < 0 || cost < best_cost)) {
          best_cost = cost;
          best = {padded_rows, padded_cols};
        }
      }
    }
    found = chosen.emplace(std::pair(rows, cols), best).first;
  }
  return made_for_size(found->second.first, found->second.second);
}

// Called with the planner lock held.
PaddedTransforms::PaddedTransforms(int rows, int cols) : rows_(rows), cols_(cols) {
  const int half = static_cast<int>(half_cols());
  const int stride = static_cast<int>(real_stride());
  // Planning may overwrite its arrays, so it gets its own.
  FftwMemory single(bins() * sizeof(std::complex<float>), nullptr);
  FftwMemory twofold(bins() * sizeof(std::complex<double>), nullptr);
  auto* single_real = single.as<float>();
  auto* single_complex = single.as<fftwf_complex>();
  auto* twofold_real = twofold.as<double>();
  auto* twofold_complex = twofold.as<fftw_complex>();

  forward_ = fftwf_plan_dft_r2c_2d(rows, cols, single_real, single_complex, PLANNER_FLAGS);
  const int row_length[] = {cols};
  // Run row by row at offsets whose alignment the planner cannot know.
  row_forward_ =
      fftwf_plan_many_dft_r2c(1, row_length, 1, single_real, nullptr, 1, stride, single_complex,
                              nullptr, 1, half, PLANNER_FLAGS | FFTW_UNALIGNED);
  const int column_length[] = {rows};
  column_forward_ =
      fftwf_plan_many_dft(1, column_length, half, single_complex, nullptr, half, 1, single_complex,
                          nullptr, half, 1, FFTW_FORWARD, PLANNER_FLAGS);
  inverse_ = fftw_plan_dft_c2r_2d(rows, cols, twofold_complex, twofold_real, PLANNER_FLAGS);
  if (forward_ == nullptr || row_forward_ == nullptr || column_forward_ == nullptr ||
      inverse_ == nullptr) {
    destroy_plans();
    throw std::runtime_error("FFTW could not plan the template search transforms");
  }
}

PaddedTransforms::~PaddedTransforms() { destroy_plans(); }

void PaddedTransforms::destroy_plans() noexcept {
  if (forward_ != nullptr) fftwf_destroy_plan(forward_);
  if (row_forward_ != nullptr) fftwf_destroy_plan(row_forward_);
  if (column_forward_ != nullptr) fftwf_destroy_plan(column_forward_);
  if (inverse_ != nullptr) fftw_destroy_plan(inverse_);
  forward_ = nullptr;
  row_forward_ = nullptr;
  column_forward_ = nullptr;
  inverse_ = nullptr;
}

void PaddedTransforms::forward(std::complex<float>* data) const {
  fftwf_execute_dft_r2c(forward_, reinterpret_cast<float*>(data),
                        reinterpret_cast<fftwf_complex*>(data));
}

void PaddedTransforms::forward_filled_rows(std::complex<float>* data, int filled_rows) const {
  auto* real = reinterpret_cast<float*>(data);
  for (int row = 0; row < filled_rows; ++row) {
    float* line = real + static_cast<std::size_t>(row) * real_stride();
    fftwf_execute_dft_r2c(row_forward_, line, reinterpret_cast<fftwf_complex*>(line));
  }
  // The rows below hold zeros in either layout, so they need no pass along x.
  auto* spectrum = reinterpret_cast<fftwf_complex*>(data);
  fftwf_execute_dft(column_forward_, spectrum, spectrum);
}

void PaddedTransforms::inverse(std::complex<double>* data) const {
  fftw_execute_dft_c2r(inverse_, reinterpret_cast<fftw_complex*>(data),
                       reinterpret_cast<double*>(data));
}

}  // namespace ravelin::template_search
