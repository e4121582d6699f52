#pragma once
// The game's red warning line on the battle screen ("choose a different unit", "not on the red
// area"), read by isolating its red pixels and OCR of the free text.
#include <string_view>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/ratio_box.h"

namespace ravelin {

// The band over the middle of the upper third where the warning appears.
inline constexpr RatioBox FARKLI_BIRIM_REGION{0.2, 0.22, 0.8, 0.34};

// The crop scaled 3x (bicubic), its red pixels (hue 0-10 or 170-180, saturation and value
// 120-255) black on white, with a white border of 15 pixels.
cv::Mat prepare_warning_image(const cv::Mat& crop);

// Whether upper-cased OCR text holds one of the warnings' fragments.
bool has_warning_fragment(std::string_view upper_text);

// Whether the red warning shows in `box` of the frame.
bool warning_shown(const cv::Mat& frame, const RatioBox& box, OcrReader& ocr);

}  // namespace ravelin
