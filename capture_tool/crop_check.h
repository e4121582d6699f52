#pragma once
// What a crop of the current frame would do as a template: its score at its own place, the best
// score anywhere it does not overlap its own place, and the warnings a user should read before
// saving it.
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin::capture {

inline constexpr int MIN_CROP_SIDE = 12;
// A best score elsewhere this close below the threshold can reach it on the next frame.
inline constexpr double WRONG_PLACE_MARGIN = 0.05;

// Why the rectangle cannot be cut from a frame of `frame_size`, or nothing.
std::optional<std::string> rect_problem(const cv::Rect& rect, cv::Size frame_size);

struct CropScores {
  double own = 0;                   // at the crop's own top-left corner
  std::optional<double> elsewhere;  // none when every position overlaps the crop's own place
  cv::Point elsewhere_centre;       // the centre of that best match
};

// `rect` must pass rect_problem for `frame` (8-bit BGR).
CropScores score_crop(const cv::Mat& frame, const cv::Rect& rect);

struct CropContext {
  double threshold = 0;                      // the engine's threshold for this template
  cv::Size frame_size;                       // the current frame
  std::vector<cv::Size> existing_cut_sizes;  // recorded sizes of the templates already there
};

// "⚠️ …" lines, in the order: wrong place, size mismatch, too small.
std::vector<std::string> crop_warnings(const CropScores& scores, const cv::Rect& rect,
                                       const CropContext& context);

}  // namespace ravelin::capture
