#pragma once
// The best match of a template on a frame by the normalised correlation coefficient.
#include <filesystem>

#include <opencv2/core.hpp>

namespace ravelin {

struct TemplateMatch {
  double score = 0;    // the best score, as cv::minMaxLoc reports it on the TM_CCOEFF_NORMED map
  cv::Point top_left;  // where it occurs (minMaxLoc's tie-break)
};

// `frame` and `templ` are 8-bit, 3-channel images. Throws when the template is larger than the
// frame in either direction, std::invalid_argument when an image is empty or of another type.
// Searches through shared_template_searcher(), which keeps recent spectra (see
// template_search_searcher.h); safe from several threads.
TemplateMatch best_match(const cv::Mat& frame, const cv::Mat& templ);

// Gives back what the shared searcher keeps between searches (about 50 MB for a 1600 x 900
// frame), before work that needs much memory for a while; later searches cost a little more.
void release_search_memory();

// Searches of frame sizes met from now on run on measured FFT plans, about twice as fast as the
// estimated ones. Measuring takes seconds per size once; `wisdom_file` keeps what it learnt
// (made or rewritten as needed), so that later runs make the same plans at once.
void measure_search_plans(const std::filesystem::path& wisdom_file);

}  // namespace ravelin
