#include "bot_engine_adb/template_search/template_search_fftw.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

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

// OpenCV's choice of a fast length, unless a power of two lies at most this share above it:
// FFTW's estimated plans run a power of two much faster than a length with threes and fives
// in it (a 1600 x 900 frame transforms about a third faster with 1024 rows than with 900).
constexpr double POWER_OF_TWO_MARGIN = 0.15;

int padded_length(int length) {
  const int optimal = cv::getOptimalDFTSize(length);
  long power = 1;
  while (power < length) power *= 2;
  if (power != optimal && power <= static_cast<long>(length * (1 + POWER_OF_TWO_MARGIN))) {
    return static_cast<int>(power);
  }
  return optimal;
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
  return for_size(padded_length(rows), padded_length(cols));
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
