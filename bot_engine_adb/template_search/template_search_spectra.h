#pragma once
// The spectra that a search multiplies: one per frame, one per template and padded size.
#include <array>
#include <complex>
#include <cstddef>

#include <opencv2/core.hpp>

#include "bot_engine_adb/template_search/template_search_fftw.h"
#include "bot_engine_adb/template_search/template_search_memory.h"

namespace ravelin::template_search {

// OpenCV's sizes are ints; the buffers' indices are not.
inline std::size_t to_size(int value) { return static_cast<std::size_t>(value); }

// What the normalisation needs of a template, computed the way matchTemplate computes it.
struct TemplateStatistics {
  enum class Kind {
    flat,      // no variance by matchTemplate's test: every position scores 1
    constant,  // one colour although the test missed it: matchTemplate's map is 0 at best
    varied,
  };
  Kind kind = Kind::varied;
  cv::Scalar mean;
  double norm = 0;  // the template's deviation from its mean, over all channels
};

TemplateStatistics template_statistics(const cv::Mat& templ);

// The transforms for a frame of this size: its own size rounded up to a fast one.
const PaddedTransforms& transforms_for_frame(cv::Size frame_size);

struct FrameSpectrum {
  cv::Mat pixels;  // a private copy, by which a cache knows the same frame again
  const PaddedTransforms* transforms = nullptr;
  std::array<FftwMemory, 3> channels;  // std::complex<float>, one per colour channel
  MeteredBytes pixel_bytes;
};

struct TemplateSpectrum {
  cv::Mat pixels;
  const PaddedTransforms* transforms = nullptr;
  TemplateStatistics statistics;
  std::array<FftwMemory, 3> channels;  // of the template less its mean, zero-padded
  MeteredBytes pixel_bytes;
};

// The frame's channel means as matchTemplate's result does not depend on them: subtracted, they
// keep the spectrum's rounding from scaling with the picture's brightness.
cv::Scalar frame_offsets(const cv::Mat& frame);
// One colour channel of the frame less its offset, zero-padded, transformed in place in `data`
// (transforms.bins() values).
void transform_frame_channel(const cv::Mat& frame, int channel, float offset,
                             const PaddedTransforms& transforms, std::complex<float>* data);

// Both fill a spectrum afresh, in the memory it already has where the sizes allow: an entry
// evicted from a cache serves again without the cost of new pages.
void fill_frame_spectrum(FrameSpectrum& spectrum, const cv::Mat& frame, ByteMeter* meter);
void fill_template_spectrum(TemplateSpectrum& spectrum, const cv::Mat& templ,
                            const TemplateStatistics& statistics,
                            const PaddedTransforms& transforms, ByteMeter* meter);

bool same_pixels(const cv::Mat& a, const cv::Mat& b);

}  // namespace ravelin::template_search
