#pragma once
// Template search that keeps the spectra of recent frames and templates for the next searches.
#include <cstddef>
#include <memory>

#include <opencv2/core.hpp>

#include "bot_engine_adb/template_search/template_search.h"
#include "bot_engine_adb/template_search/template_search_spectra.h"

namespace ravelin {

// Sizes are those of a 1600 x 900 frame; they grow with the frame's area. The engine searches
// each new screenshot for one or two buttons, and cycles through more templates than a few
// spectra would hold: keeping more than one of each saves almost no transform and costs 20 MB
// apiece.
struct TemplateSearcherLimits {
  // Frame spectra kept, about 24 MB each. With none, a search holds one frame channel at a time.
  std::size_t frames = 1;
  std::size_t templates = 1;     // template spectra kept, about 20 MB each
  std::size_t idle_buffers = 1;  // work buffers kept between searches, about 13 MB each
};

struct TemplateSearcherStats {
  std::size_t frame_hits = 0;
  std::size_t frame_misses = 0;
  std::size_t template_hits = 0;
  std::size_t template_misses = 0;
  std::size_t bytes_held = 0;  // by the caches and idle buffers, now
  std::size_t peak_bytes = 0;  // the most held at once, buffers of running searches included
};

// The same results as best_match's contract, faster when a frame or a template comes again.
// Both are known again only by equal pixels, never by address, so a new frame in a reused
// buffer or a template file replaced on disk never meets an old spectrum. Safe to call from
// several threads at once.
class TemplateSearcher {
 public:
  explicit TemplateSearcher(TemplateSearcherLimits limits = {});
  ~TemplateSearcher();
  TemplateSearcher(const TemplateSearcher&) = delete;
  TemplateSearcher& operator=(const TemplateSearcher&) = delete;

  TemplateMatch best_match(const cv::Mat& frame, const cv::Mat& templ);
  TemplateSearcherStats stats() const;
  // Lets go of the kept spectra and idle buffers; searches still running keep theirs until
  // they end. The next searches transform afresh.
  void release_memory();

 private:
  struct State;
  TemplateMatch best_match_streamed(const cv::Mat& frame, const cv::Mat& templ,
                                    const template_search::TemplateStatistics& statistics);
  std::unique_ptr<State> state_;
};

// The searcher behind best_match(frame, templ), shared by the whole process.
TemplateSearcher& shared_template_searcher();

}  // namespace ravelin
