/*
 * Tests a rectangle against the frame size, scores the cut-out by matching it against the frame it
 * came from, and turns the scores into warnings. The rectangle test must pass first, because
 * scoring uses the rectangle to index the frame and the match map. The scores then go to the
 * warnings with the threshold and the cut sizes already on disk. No state is kept between calls.
 */
#include "capture_tool/crop_check.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/png_text.h"

namespace ravelin::capture {

std::optional<std::string> rect_problem(const cv::Rect& rect, cv::Size frame_size) {
  if (rect.width <= 0 || rect.height <= 0)
    return fmt::format("dikdörtgen boş ({}x{}): genişlik ve yükseklik 0'dan büyük olmalı",
                       rect.width, rect.height);
  const cv::Rect frame(cv::Point(0, 0), frame_size);
  // Empty rectangles must be gone by here, since 0x0 at 0,0 equals its own intersection. At x 1900
  // and width 40 on a frame 1920 wide, the intersection is 20 wide, so the two differ.
  if ((rect & frame) != rect)
    return fmt::format("dikdörtgen ({},{} {}x{}) ekranın dışına taşıyor (ekran {})", rect.x, rect.y,
                       rect.width, rect.height, screen_size_text(frame_size));
  return std::nullopt;
}

CropScores score_crop(const cv::Mat& frame, const cv::Rect& rect) {
  cv::Mat map;
  cv::matchTemplate(frame, frame(rect), map, cv::TM_CCOEFF_NORMED);
  CropScores scores;
  scores.own = static_cast<double>(map.at<float>(rect.y, rect.x));
  // Positions that overlap the crop's own place are not "elsewhere".
  const int x0 = std::max(0, rect.x - rect.width + 1);
  const int y0 = std::max(0, rect.y - rect.height + 1);
  // The right and bottom bounds are exclusive. With x 100 and width 40, columns 61 to 139 are
  // masked; a match at 60 ends where the crop begins and still counts.
  const int x1 = std::min(map.cols, rect.x + rect.width);
  const int y1 = std::min(map.rows, rect.y + rect.height);
  cv::Mat mask(map.size(), CV_8U, cv::Scalar(255));
  mask(cv::Rect(x0, y0, x1 - x0, y1 - y0)).setTo(0);
  if (cv::countNonZero(mask) == 0) return scores;
  double best = 0;
  cv::Point at;
  cv::minMaxLoc(map, nullptr, &best, nullptr, &at, mask);
  scores.elsewhere = best;
  scores.elsewhere_centre = {at.x + rect.width / 2, at.y + rect.height / 2};
  return scores;
}

std::vector<std::string> crop_warnings(const CropScores& scores, const cv::Rect& rect,
                                       const CropContext& context) {
  std::vector<std::string> lines;
  // The comparison is inclusive and starts below the threshold: at 0.80, a score of 0.76 already
  // warns.
  if (scores.elsewhere && *scores.elsewhere >= context.threshold - WRONG_PLACE_MARGIN) {
    lines.push_back(fmt::format(
        "⚠️ Bu parça ekranın başka bir yerinde de neredeyse aynı görünüyor (skor "
        "{:.2f}, "
        "nokta "
        "{},{}; eşik {:.2f}): bot onu yanlış yerde bulabilir — düğmeye özgü, daha belirgin bir "
        "parça seç.",
        *scores.elsewhere, scores.elsewhere_centre.x, scores.elsewhere_centre.y,
        context.threshold));
  }
  // Grouping by size gives one line per foreign size: three templates cut at 1280x720 make a
  // single line with the count 3.
  std::map<std::pair<int, int>, int> others;
  for (const cv::Size& size : context.existing_cut_sizes)
    if (size != context.frame_size) ++others[{size.width, size.height}];
  for (const auto& [size, count] : others) {
    lines.push_back(fmt::format(
        "⚠️ {} şablon {} ekrandan kesilmiş, bu ekran {}: bot onları bu cihazda bulamaz — "
        "hepsini bu ekrandan yeniden kes.",
        count, screen_size_text({size.first, size.second}), screen_size_text(context.frame_size)));
  }
  if (rect.width < MIN_CROP_SIDE || rect.height < MIN_CROP_SIDE) {
    lines.push_back(fmt::format(
        "⚠️ Parça çok küçük ({}x{}, en az {}x{} olmalı): bu kadar az piksel başka "
        "yerlerde de "
        "tutar — düğmenin tamamını kes.",
        rect.width, rect.height, MIN_CROP_SIDE, MIN_CROP_SIDE));
  }
  return lines;
}

}  // namespace ravelin::capture
