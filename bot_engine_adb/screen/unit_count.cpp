#include "bot_engine_adb/screen/unit_count.h"

#include <algorithm>

#include "bot_engine_adb/screen/number_reading.h"

namespace ravelin {
namespace {

constexpr std::int64_t SECOND_READ_BELOW = 2;

int part_of(int length, double share) {
  return static_cast<int>(static_cast<double>(length) * share);
}

}  // namespace

cv::Rect count_band_rect(cv::Size frame, cv::Point centre, cv::Size card, const CountBand& band) {
  const int lower_edge = centre.y + card.height / 2;
  const int x0 = std::max(0, centre.x - part_of(card.width, band.margin));
  const int x1 = std::min(frame.width, centre.x + part_of(card.width, band.margin));
  const int y0 = std::max(0, lower_edge - part_of(card.height, band.rise));
  const int y1 = std::min(frame.height, lower_edge + part_of(card.height, band.fall));
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::int64_t read_count_band(const cv::Mat& frame, cv::Point centre, cv::Size card,
                             const CountBand& band, OcrReader& ocr) {
  const cv::Rect rect = count_band_rect(frame.size(), centre, card, band);
  if (rect.empty()) return 0;
  return ocr_number(frame(rect), ocr);
}

std::int64_t read_unit_count(const cv::Mat& frame, cv::Point centre, cv::Size card,
                             OcrReader& ocr) {
  std::int64_t count = read_count_band(frame, centre, card, FIRST_COUNT_BAND, ocr);
  if (count < SECOND_READ_BELOW) {
    count = std::max(count, read_count_band(frame, centre, card, SECOND_COUNT_BAND, ocr));
  }
  return count;
}

}  // namespace ravelin
