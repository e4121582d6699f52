#pragma once
// The connected shapes of a mask with their boxes and areas.
#include <opencv2/core.hpp>

namespace ravelin {

// Labels the components of `mask` (one channel, 8-bit) into `labels` (CV_32S) as
// cv::connectedComponentsWithStats does, with the same rows of `stats` (CV_32S: left, top,
// width, height, area per label, the background's too) and, when asked for, of `centroids`
// (CV_64F: x, y); returns the number of labels. On the small masks of a figure that call spends
// far longer on its statistics than on the labelling.
int labelled_components(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, int connectivity,
                        cv::Mat* centroids = nullptr);

// The box of component `label` in such statistics.
cv::Rect component_box(const cv::Mat& stats, int label);

}  // namespace ravelin
