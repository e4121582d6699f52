#pragma once
// From the two spectra to the best normalised correlation coefficient.
#include <complex>
#include <cstddef>

#include "bot_engine_adb/template_search/template_search.h"
#include "bot_engine_adb/template_search/template_search_spectra.h"

namespace ravelin::template_search {

// The frame correlated with the template less its mean, over all three channels, into
// `scratch` (frame.transforms->bins() values of std::complex<float>) as a real image in the
// transforms' layout, times rows * cols: the rows of places only.
void correlate(const FrameSpectrum& frame, const TemplateSpectrum& templ,
               std::complex<float>* scratch);

// One channel's share of the correlation's spectrum: `sum` becomes (or, when `first` is false,
// gains) f times the conjugate of t, for `bins` values.
void add_channel_product(const std::complex<float>* f, const std::complex<float>* t,
                         std::complex<float>* sum, std::size_t bins, bool first);

// The best score of the TM_CCOEFF_NORMED map that the correlation gives, and its first place
// in row-major order, as cv::minMaxLoc reports it.
TemplateMatch best_score(const cv::Mat& frame, const PaddedTransforms& transforms,
                         const TemplateSpectrum& templ, const std::complex<float>* correlation);

}  // namespace ravelin::template_search
