#pragma once
// Reading whether a wall price can be paid: the price text above a pay button is pure white
// when it can, orange when it cannot.
#include <filesystem>
#include <optional>

#include <opencv2/core.hpp>

namespace ravelin {

struct PriceReading {
  bool affordable = false;
  double white_ratio = 0;   // white pixels / window pixels
  double orange_ratio = 0;  // orange pixels / window pixels
};

// Channel values as signed numbers, so that r - b may be negative.
bool is_price_white(int b, int g, int r);
bool is_price_orange(int b, int g, int r);

// Columns bx-61..bx+56 and rows by-66..by-38 (ends included), cut to the frame; empty when
// nothing of it lies inside.
cv::Rect price_window(cv::Size frame, cv::Point button);

// `frame` is 8-bit BGR. The window is written to `debug_image` as PNG when given and not empty;
// a failed write is ignored.
PriceReading read_price(const cv::Mat& frame, cv::Point button,
                        const std::optional<std::filesystem::path>& debug_image = std::nullopt);

// Red in OpenCV's 8-bit HSV: hue 0-10 or 170-180, saturation and value 100-255.
cv::Mat capacity_red_mask(const cv::Mat& band_bgr);

// Replaces the file whole; false when the image could not be encoded or written.
bool write_png(const cv::Mat& image, const std::filesystem::path& path);

}  // namespace ravelin
