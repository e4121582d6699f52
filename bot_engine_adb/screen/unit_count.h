#pragma once
// The count printed at the lower edge of a unit card in the battle card bar.
#include <cstdint>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/ocr.h"

namespace ravelin {

// A band around a card's lower edge: `margin` card widths to each side of the centre, `rise`
// card heights above the lower edge and `fall` below it.
struct CountBand {
  double margin = 0;
  double rise = 0;
  double fall = 0;
};

inline constexpr CountBand FIRST_COUNT_BAND{0.5, 0.15, 0.35};
inline constexpr CountBand SECOND_COUNT_BAND{0.7, 0.1, 0.45};

// The band's pixels for a card centred at `centre` with a template of `card` size, cut to the
// frame; empty when the frame's edges leave nothing of it.
cv::Rect count_band_rect(cv::Size frame, cv::Point centre, cv::Size card, const CountBand& band);

// The count in one band; 0 without an OCR run when the band is empty. The band's glyphs (the
// "x" left out, and a first digit the OCR took it for) must bear out the OCR's digits one by one
// as the digit classifier names them, or else be read one by one as a loot figure's are; a
// count in doubt, or one beside parts of a digit that broke apart, is 0: unknown rather than
// wrong.
std::int64_t read_count_band(const cv::Mat& frame, cv::Point centre, cv::Size card,
                             const CountBand& band, OcrReader& ocr);

// The first band; when it gives less than 2, also the wider second band, keeping the greater.
std::int64_t read_unit_count(const cv::Mat& frame, cv::Point centre, cv::Size card, OcrReader& ocr);

}  // namespace ravelin
