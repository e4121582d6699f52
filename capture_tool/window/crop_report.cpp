/*
 * Scores the rectangle against its own frame and builds the text, one fact or warning per line.
 */
#include "capture_tool/window/crop_report.h"

#include <fmt/format.h>

#include "capture_tool/crop_check.h"
#include "capture_tool/template_store.h"

namespace ravelin::capture {

std::string crop_report(const cv::Mat& frame, const cv::Rect& rect, double threshold,
                        const std::filesystem::path& program_folder) {
  const CropScores scores = score_crop(frame, rect);
  std::string text = fmt::format(
      "📐 {}x{} ({},{})\nKendi yerinde skor: {:.3f}\nBaşka yerde en iyi: {}\nEşik: {:.2f}",
      rect.width, rect.height, rect.x, rect.y, scores.own,
      scores.elsewhere ? fmt::format("{:.3f}", *scores.elsewhere) : "yok", threshold);
  // The warnings also weigh this frame's size against the sizes recorded in existing templates,
  // which are read again for each report.
  const CropContext context{threshold, frame.size(), recorded_template_sizes(program_folder)};
  for (const std::string& line : crop_warnings(scores, rect, context)) text += "\n" + line;
  return text;
}

}  // namespace ravelin::capture
