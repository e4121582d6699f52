#pragma once
// What the window shows for a drawn rectangle: its size and place, its score at its own place
// and the best one elsewhere, the engine's threshold and the warnings. Slow on a large frame,
// so the window makes it away from the GUI thread.
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

namespace ravelin::capture {

// `rect` must pass rect_problem for `frame`. Reads the recorded sizes of the templates already
// in `program_folder`.
std::string crop_report(const cv::Mat& frame, const cv::Rect& rect, double threshold,
                        const std::filesystem::path& program_folder);

}  // namespace ravelin::capture
