#include "bot_engine_adb/template_search/template_search.h"

#include "bot_engine_adb/template_search/template_search_searcher.h"

namespace ravelin {

TemplateMatch best_match(const cv::Mat& frame, const cv::Mat& templ) {
  return shared_template_searcher().best_match(frame, templ);
}

}  // namespace ravelin
