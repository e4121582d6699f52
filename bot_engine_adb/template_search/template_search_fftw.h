#pragma once
// FFTW memory and the transforms of one padded frame size.
#include <atomic>
#include <complex>
#include <cstddef>
#include <filesystem>
#include <memory>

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
  // Made once per size and kept for the whole process: FFTW's planner is not thread-safe, its
  // plans' execution is.
  static const PaddedTransforms& for_size(int rows, int cols);
  // The transforms for a frame of this size, padded to lengths that FFTW transforms fast.
  static const PaddedTransforms& for_frame(int rows, int cols);

  // From now on, sizes not planned yet get measured plans too: at once where `wisdom_file`
  // remembers them from an earlier run, else measured on a thread of their own while searches
  // go on with estimated ones, then kept in the file. A file that is missing, corrupt or
  // written elsewhere is passed over and rewritten.
  static void measure_plans(const std::filesystem::path& wisdom_file);
  // Returns once every measuring begun so far has ended and its wisdom is on disk.
  static void finish_measuring();

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::size_t half_cols() const { return static_cast<std::size_t>(cols_ / 2 + 1); }
  std::size_t bins() const { return static_cast<std::size_t>(rows_) * half_cols(); }
  std::size_t real_stride() const { return 2 * half_cols(); }
  bool measured() const { return measured_.load() != nullptr; }

  // Real input in `data` (real_stride layout) whose rows from `filled_rows` on are all zero,
  // its unnormalised spectrum out: only the filled rows are transformed along x before the pass
  // along y.
  void forward_filled_rows(std::complex<float>* data, int filled_rows) const;
  // Spectrum in, real image times rows * cols out in its first `wanted_rows` rows; the spectrum
  // and the other rows are destroyed.
  void inverse(std::complex<float>* data, int wanted_rows) const;

  PaddedTransforms(const PaddedTransforms&) = delete;
  PaddedTransforms& operator=(const PaddedTransforms&) = delete;
  ~PaddedTransforms();

 private:
  struct Plans;
  PaddedTransforms(int rows, int cols);
  const Plans& plans() const;
  void measure_in_background();

  int rows_;
  int cols_;
  std::unique_ptr<Plans> estimated_;
  std::unique_ptr<Plans> measured_storage_;  // set once, before measured_ points to it
  std::atomic<const Plans*> measured_{nullptr};
};

}  // namespace ravelin::template_search
