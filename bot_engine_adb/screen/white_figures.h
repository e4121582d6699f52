#pragma once
// The white figures of a crop as a mask: shared by the readers and by the digit classifier's
// build-time training, so that both see glyphs cut the same way.
#include <opencv2/core.hpp>

namespace ravelin {

// How much the crop is enlarged before its figures are cut out.
inline constexpr double FIGURE_SCALE = 3.0;
// Shapes of the white mask this small (contour area) are noise dots.
inline constexpr double NOISE_DOT_AREA = 40;

// The crop (BGR) scaled FIGURE_SCALE times (bicubic), 255 where a pixel is near-white (any hue,
// saturation 0-60, value 180-255).
cv::Mat white_mask(const cv::Mat& crop);

struct WhiteMasks {
  cv::Mat white;      // as white_mask
  cv::Mat with_grey;  // also the grey (saturation 0-90, value 125-255) that touches white, or
                      // that lies alone in a dark outline, as tall as the figure
  cv::Mat dark;       // value 0-90: the outline the game draws around its figures, or dark ground
};

// Both masks of the crop. Blurred into its outline, a hairline stroke (a serif face's thin
// join) turns grey and drops out of the white mask, so the digit falls apart there; the grey
// keeps it whole, but it also fattens bold strokes and can close a small counter.
WhiteMasks white_masks(const cv::Mat& crop);

// `mask` without the shapes (of a quarter of its height or more) that lack a dark outline: a
// fifth at least of a thin ring around each, outside `mask`, must be `dark`, as the game draws
// one around its figures' digits. A pale block of the ground has the ground around it.
cv::Mat outlined_only(const cv::Mat& mask, const cv::Mat& dark);

// Keeps the shapes of `mask` (0/255, one channel) whose outer contour's polygon area exceeds
// `min_area`, with every pixel as the mask had it: the holes of 0, 4, 6, 8 and 9 stay open.
// With `min_height_share` above 0, a shape must also be at least that share of the mask's
// height.
cv::Mat clean_mask(const cv::Mat& mask, double min_area = NOISE_DOT_AREA,
                   double min_height_share = 0);

}  // namespace ravelin
