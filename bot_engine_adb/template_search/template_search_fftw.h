#pragma once
// FFTW memory and the transforms of one padded frame size.
#include <complex>
#include <cstddef>

#include "bot_engine_adb/template_search/template_search_memory.h"

struct fftw_plan_s;
struct fftwf_plan_s;

namespace ravelin::template_search {

// Memory from fftw_malloc, so that every buffer has the alignment the plans were made for.
// Uninitialised; counted on its meter while it lives.
class FftwMemory {
 public:
  FftwMemory() = default;
  FftwMemory(std::size_t bytes, ByteMeter* meter);
  FftwMemory(FftwMemory&& other) noexcept;
  FftwMemory& operator=(FftwMemory&& other) noexcept;
  FftwMemory(const FftwMemory&) = delete;
  FftwMemory& operator=(const FftwMemory&) = delete;
  ~FftwMemory();

  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }
  std::size_t bytes() const { return bytes_; }

 private:
  void release() noexcept;

  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  ByteMeter* meter_ = nullptr;
};

// Forward and inverse 2-D transforms of one padded size. A real image of this size lies in rows
// of 2 * half_cols values, so that each transform can run in place over its own spectrum.
class PaddedTransforms {
 public:
  // Made once per size and kept: FFTW's planner is not thread-safe, its plans' execution is.
  static const PaddedTransforms& for_size(int rows, int cols);
  // The transforms for a frame of this size, padded to lengths that FFTW transforms fast.
  static const PaddedTransforms& for_frame(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::size_t half_cols() const { return static_cast<std::size_t>(cols_ / 2 + 1); }
  std::size_t bins() const { return static_cast<std::size_t>(rows_) * half_cols(); }
  std::size_t real_stride() const { return 2 * half_cols(); }

  // Real input in `data` (real_stride layout), its unnormalised spectrum out.
  void forward(std::complex<float>* data) const;
  // The same for an image whose rows from `filled_rows` on are all zero: only the filled rows
  // are transformed along x before the pass along y.
  void forward_filled_rows(std::complex<float>* data, int filled_rows) const;
  // Spectrum in, real image times rows * cols out; the spectrum is destroyed.
  void inverse(std::complex<double>* data) const;

  PaddedTransforms(const PaddedTransforms&) = delete;
  PaddedTransforms& operator=(const PaddedTransforms&) = delete;
  ~PaddedTransforms();

 private:
  PaddedTransforms(int rows, int cols);
  static const PaddedTransforms& made_for_size(int rows, int cols);
  void destroy_plans() noexcept;

  int rows_;
  int cols_;
  fftwf_plan_s* forward_ = nullptr;
  fftwf_plan_s* row_forward_ = nullptr;
  fftwf_plan_s* column_forward_ = nullptr;
  fftw_plan_s* inverse_ = nullptr;
};

}  // namespace ravelin::template_search
