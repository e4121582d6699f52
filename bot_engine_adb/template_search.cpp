/*
 * Scores each position of the template on the frame with OpenCV and returns the highest.
 */
#include "bot_engine_adb/template_search.h"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace ravelin {

TemplateMatch best_match(const cv::Mat& frame, const cv::Mat& templ) {
  if (templ.cols > frame.cols || templ.rows > frame.rows) {
    throw std::runtime_error("template larger than the frame");
  }
  cv::Mat scores;
  // A 100 x 40 template on a 1600 x 900 frame gives 1501 x 861 scores.
  cv::matchTemplate(frame, templ, scores, cv::TM_CCOEFF_NORMED);
  double max_value = 0;
  cv::Point max_location;
  cv::minMaxLoc(scores, nullptr, &max_value, nullptr, &max_location);
  return {max_value, max_location};
}

}  // namespace ravelin
