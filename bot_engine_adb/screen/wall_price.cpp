/*
 * Judges a price by counting pixels, without OCR. The button's position fixes a window above it,
 * each pixel in the window is tested for white and for orange, and the larger count decides. The
 * same window can be saved as a PNG for debugging, and a separate helper masks red text.
 */
#include "bot_engine_adb/screen/wall_price.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bot_engine_adb/screen/colour_mask.h"

namespace ravelin {
namespace {

constexpr int WINDOW_LEFT = 61;
constexpr int WINDOW_RIGHT = 57;  // exclusive end
constexpr int WINDOW_TOP = 66;
constexpr int WINDOW_BOTTOM = 37;  // exclusive end, above the button
constexpr int CAPACITY_RED_STRENGTH = 100;

}  // namespace

bool is_price_white(int b, int g, int r) { return b >= 250 && g >= 250 && r >= 250; }

bool is_price_orange(int b, int g, int r) {
  // No pixel counts as both colours: white needs blue of at least 250, orange at most 170. For
  // example b 100, g 160, r 240 passes, with r - b = 140.
  return r >= 230 && b <= 170 && g <= 180 && r - b >= 60;
}

cv::Rect price_window(cv::Size frame, cv::Point button) {
  const int x0 = std::max(0, button.x - WINDOW_LEFT);
  const int x1 = std::min(frame.width, button.x + WINDOW_RIGHT);
  const int y0 = std::max(0, button.y - WINDOW_TOP);
  // A full window is 118 by 29 pixels. For a button at y = 50 the top is cut from -16 to 0 and the
  // bottom is 13, leaving 13 rows.
  const int y1 = std::min(frame.height, button.y - WINDOW_BOTTOM);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool write_png(const cv::Mat& image, const std::filesystem::path& path) {
  std::vector<unsigned char> bytes;
  try {
    // OpenCV may report a failed encoding by exception or by its result; both become false, before
    // the file is opened and truncated.
    if (!cv::imencode(".png", image, bytes)) return false;
  } catch (const cv::Exception&) {
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

PriceReading read_price(const cv::Mat& frame, cv::Point button,
                        const std::optional<std::filesystem::path>& debug_image) {
  const cv::Rect window = price_window(frame.size(), button);
  // Gives not affordable with both ratios 0, and keeps the division below from meeting a zero
  // area.
  if (window.empty()) return {};
  const cv::Mat pixels = frame(window);
  if (debug_image) write_png(pixels, *debug_image);

  long white = 0;
  long orange = 0;
  for (int y = 0; y < pixels.rows; ++y) {
    const auto* row = pixels.ptr<cv::Vec3b>(y);
    for (int x = 0; x < pixels.cols; ++x) {
      const int b = row[x][0];
      const int g = row[x][1];
      const int r = row[x][2];
      if (is_price_white(b, g, r)) ++white;
      if (is_price_orange(b, g, r)) ++orange;
    }
  }
  const double total = static_cast<double>(window.area());
  // A tie is not affordable, which includes a window holding neither colour.
  return {white > orange, static_cast<double>(white) / total, static_cast<double>(orange) / total};
}

cv::Mat capacity_red_mask(const cv::Mat& band_bgr) {
  return red_mask(band_bgr, CAPACITY_RED_STRENGTH);
}

}  // namespace ravelin
