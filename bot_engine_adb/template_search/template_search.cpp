/*
 * Forwards to process-wide state: searches and memory release go to the one shared searcher, while
 * measured planning is switched on for sizes first planned after the call.
 */
#include "bot_engine_adb/template_search/template_search.h"

#include "bot_engine_adb/template_search/template_search_fftw.h"
#include "bot_engine_adb/template_search/template_search_searcher.h"

namespace ravelin {

TemplateMatch best_match(const cv::Mat& frame, const cv::Mat& templ) {
  return shared_template_searcher().best_match(frame, templ);
}

void release_search_memory() { shared_template_searcher().release_memory(); }

void measure_search_plans(const std::filesystem::path& wisdom_file) {
  template_search::PaddedTransforms::measure_plans(wisdom_file);
}

}  // namespace ravelin
