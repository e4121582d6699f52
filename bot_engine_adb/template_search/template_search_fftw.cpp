#include "bot_engine_adb/template_search/template_search_fftw.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fftw3.h>
#include <opencv2/core.hpp>

#include "bot_engine_adb/template_search/template_search_wisdom.h"

namespace ravelin::template_search {

namespace {

// Estimated plans are made at once. Measured ones run about twice as fast but take seconds to
// make for each display size, so they are made only where a wisdom file remembers them.
struct Planner {
  std::mutex sizes_mutex;  // the sizes made
  std::map<std::pair<int, int>, std::unique_ptr<PaddedTransforms>> made;

  std::mutex fftw_mutex;  // FFTW's planner and its wisdom, and what follows
  bool measure = false;
  std::filesystem::path wisdom_file;
  std::string wisdom_on_disk;

  std::mutex pending_mutex;
  std::condition_variable measuring_ended;
  int measuring = 0;
};

// Never destroyed: a thread that measures may still run while the process ends.
Planner& planner() {
  static Planner* const planner = new Planner;
  return *planner;
}

// Called with the FFTW lock held, after new plans were measured.
void remember_plans(Planner& state) {
  if (state.wisdom_file.empty()) return;
  std::string text = wisdom_text();
  if (text == state.wisdom_on_disk) return;
  if (write_wisdom_file(state.wisdom_file, text)) state.wisdom_on_disk = std::move(text);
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

// Rows transformed together by one plan, whose loop over them runs faster than one row at a
// time. A multiple of 32 rows starts at the alignment of the spectrum's memory, which lets the
// plan use aligned loads.
constexpr int ROW_BATCH = 32;

// The transforms, planned with the given flags on arrays of their own, since planning may
// overwrite its arrays. Empty when FFTW made none (FFTW_WISDOM_ONLY without wisdom).
struct PaddedTransforms::Plans {
  Plans(int rows, int cols, unsigned flags) {
    const int half = cols / 2 + 1;
    const int stride = 2 * half;
    const auto bins = static_cast<std::size_t>(rows) * static_cast<std::size_t>(half);
    FftwMemory single(bins * sizeof(std::complex<float>), nullptr);
    auto* single_real = single.as<float>();
    auto* single_complex = single.as<fftwf_complex>();
    const int row_length[] = {cols};
    // Single rows run at offsets whose alignment the planner cannot know.
    row_forward = fftwf_plan_many_dft_r2c(1, row_length, 1, single_real, nullptr, 1, stride,
                                          single_complex, nullptr, 1, half, flags | FFTW_UNALIGNED);
    row_inverse = fftwf_plan_many_dft_c2r(1, row_length, 1, single_complex, nullptr, 1, half,
                                          single_real, nullptr, 1, stride, flags | FFTW_UNALIGNED);
    if (rows >= ROW_BATCH) {
      rows_forward = fftwf_plan_many_dft_r2c(1, row_length, ROW_BATCH, single_real, nullptr, 1,
                                             stride, single_complex, nullptr, 1, half, flags);
      rows_inverse = fftwf_plan_many_dft_c2r(1, row_length, ROW_BATCH, single_complex, nullptr, 1,
                                             half, single_real, nullptr, 1, stride, flags);
    }
    const int column_length[] = {rows};
    column_forward = fftwf_plan_many_dft(1, column_length, half, single_complex, nullptr, half, 1,
                                         single_complex, nullptr, half, 1, FFTW_FORWARD, flags);
    column_inverse = fftwf_plan_many_dft(1, column_length, half, single_complex, nullptr, half, 1,
                                         single_complex, nullptr, half, 1, FFTW_BACKWARD, flags);
    batched = rows >= ROW_BATCH;
  }
  ~Plans() {
    for (fftwf_plan plan :
         {row_forward, row_inverse, rows_forward, rows_inverse, column_forward, column_inverse}) {
      if (plan != nullptr) fftwf_destroy_plan(plan);
    }
  }
  Plans(const Plans&) = delete;
  Plans& operator=(const Plans&) = delete;

  bool complete() const {
    return row_forward != nullptr && row_inverse != nullptr && column_forward != nullptr &&
           column_inverse != nullptr &&
           (!batched || (rows_forward != nullptr && rows_inverse != nullptr));
  }

  bool batched = false;  // sizes of fewer rows than a batch have no batch plans
  fftwf_plan row_forward = nullptr;
  fftwf_plan row_inverse = nullptr;
  fftwf_plan rows_forward = nullptr;  // ROW_BATCH rows at once
  fftwf_plan rows_inverse = nullptr;
  fftwf_plan column_forward = nullptr;
  fftwf_plan column_inverse = nullptr;
};

const PaddedTransforms& PaddedTransforms::for_size(int rows, int cols) {
  Planner& state = planner();
  std::lock_guard lock(state.sizes_mutex);
  auto& slot = state.made[{rows, cols}];
  if (!slot) slot.reset(new PaddedTransforms(rows, cols));
  return *slot;
}

const PaddedTransforms& PaddedTransforms::for_frame(int rows, int cols) {
  return for_size(padded_length(rows), padded_length(cols));
}

void PaddedTransforms::measure_plans(const std::filesystem::path& wisdom_file) {
  Planner& state = planner();
  std::lock_guard lock(state.fftw_mutex);
  state.measure = true;
  state.wisdom_file = wisdom_file;
  state.wisdom_on_disk.clear();
  if (std::optional<std::string> text = read_wisdom_file(wisdom_file)) {
    if (import_wisdom_text(*text)) state.wisdom_on_disk = std::move(*text);
  }
}

void PaddedTransforms::finish_measuring() {
  Planner& state = planner();
  std::unique_lock lock(state.pending_mutex);
  state.measuring_ended.wait(lock, [&state] { return state.measuring == 0; });
}

PaddedTransforms::PaddedTransforms(int rows, int cols) : rows_(rows), cols_(cols) {
  Planner& state = planner();
  bool measure_later = false;
  {
    std::lock_guard lock(state.fftw_mutex);
    if (state.measure) {
      auto remembered = std::make_unique<Plans>(rows, cols, FFTW_MEASURE | FFTW_WISDOM_ONLY);
      if (remembered->complete()) {
        measured_storage_ = std::move(remembered);
        measured_.store(measured_storage_.get());
        return;
      }
      measure_later = true;
    }
    estimated_ = std::make_unique<Plans>(rows, cols, FFTW_ESTIMATE);
    if (!estimated_->complete()) {
      throw std::runtime_error("FFTW could not plan the template search transforms");
    }
  }
  if (measure_later) measure_in_background();
}

// The object lives as long as the process, so the thread may keep `this`.
void PaddedTransforms::measure_in_background() {
  Planner& state = planner();
  {
    std::lock_guard lock(state.pending_mutex);
    ++state.measuring;
  }
  const auto ended = [&state] {
    {
      std::lock_guard lock(state.pending_mutex);
      --state.measuring;
    }
    state.measuring_ended.notify_all();
  };
  try {
    std::thread([this, &state, ended] {
      try {
        std::lock_guard lock(state.fftw_mutex);
        auto plans = std::make_unique<Plans>(rows_, cols_, FFTW_MEASURE);
        if (plans->complete()) {
          measured_storage_ = std::move(plans);
          measured_.store(measured_storage_.get());
          remember_plans(state);
        }
      } catch (const std::bad_alloc&) {
        // Measuring is only a gain: the estimated plans serve on.
      }
      ended();
    }).detach();
  } catch (const std::system_error&) {
    ended();  // no thread to spare: the estimated plans serve on
  }
}

PaddedTransforms::~PaddedTransforms() = default;

const PaddedTransforms::Plans& PaddedTransforms::plans() const {
  const Plans* measured = measured_.load();
  return measured != nullptr ? *measured : *estimated_;
}

void PaddedTransforms::forward_filled_rows(std::complex<float>* data, int filled_rows) const {
  const Plans& chosen = plans();
  auto* real = reinterpret_cast<float*>(data);
  int row = 0;
  if (chosen.batched) {
    for (; row + ROW_BATCH <= filled_rows; row += ROW_BATCH) {
      float* lines = real + static_cast<std::size_t>(row) * real_stride();
      fftwf_execute_dft_r2c(chosen.rows_forward, lines, reinterpret_cast<fftwf_complex*>(lines));
    }
  }
  for (; row < filled_rows; ++row) {
    float* line = real + static_cast<std::size_t>(row) * real_stride();
    fftwf_execute_dft_r2c(chosen.row_forward, line, reinterpret_cast<fftwf_complex*>(line));
  }
  // The rows below hold zeros in either layout, so they need no pass along x.
  auto* spectrum = reinterpret_cast<fftwf_complex*>(data);
  fftwf_execute_dft(chosen.column_forward, spectrum, spectrum);
}

void PaddedTransforms::inverse(std::complex<float>* data, int wanted_rows) const {
  const Plans& chosen = plans();
  auto* spectrum = reinterpret_cast<fftwf_complex*>(data);
  fftwf_execute_dft(chosen.column_inverse, spectrum, spectrum);
  // The pass along x only where rows are wanted: a batch may run past them, not past the end.
  auto* real = reinterpret_cast<float*>(data);
  int row = 0;
  if (chosen.batched) {
    for (; row < wanted_rows && row + ROW_BATCH <= rows_; row += ROW_BATCH) {
      float* lines = real + static_cast<std::size_t>(row) * real_stride();
      fftwf_execute_dft_c2r(chosen.rows_inverse, reinterpret_cast<fftwf_complex*>(lines), lines);
    }
  }
  for (; row < wanted_rows; ++row) {
    float* line = real + static_cast<std::size_t>(row) * real_stride();
    fftwf_execute_dft_c2r(chosen.row_inverse, reinterpret_cast<fftwf_complex*>(line), line);
  }
}

}  // namespace ravelin::template_search
