// Pictures where matchTemplate's own float arithmetic strays from its definition by more than
// 1e-4 (bright, low-contrast content): the search follows the definition, summed exactly, and
// still reports matchTemplate's place.
#include <string>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search_searcher.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::exact_best_match;
using testing::noise_image;
using testing::opencv_best_match;

// Pale panels of two or three grey levels, as a washed-out game screen has.
cv::Mat pale_frame(cv::Size size, std::uint64_t seed) {
  cv::Mat frame(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      frame.at<cv::Vec3b>(y, x) =
          cv::Vec3b(static_cast<uchar>(180 + x % 7), static_cast<uchar>(200 + (y / 10) % 5), 220);
    }
  }
  return frame + noise_image(size, seed, 0, 3);
}

struct ExactCase {
  std::string name;
  cv::Mat frame;
  cv::Mat templ;
};

ExactCase pale_copy(const char* name, cv::Rect cut, int grain) {
  const cv::Mat frame = pale_frame({160, 120}, 1);
  cv::Mat templ = frame(cut).clone();
  if (grain > 0) templ += noise_image(cut.size(), 2, 0, grain);
  return {name, frame, templ};
}

ExactCase half_busy(const char* name, int grain) {
  cv::Mat frame = pale_frame({160, 120}, 3);
  noise_image({80, 120}, 4).copyTo(frame(cv::Rect(0, 0, 80, 120)));
  cv::Mat templ = frame(cv::Rect(100, 50, 24, 24)).clone();
  if (grain > 0) templ += noise_image(templ.size(), 5, 0, grain);
  return {name, frame, templ};
}

TEST(ExactReference, PaleLowContrastPictures) {
  const ExactCase cases[] = {
      pale_copy("pale exact copy", {60, 40, 32, 32}, 0),
      pale_copy("pale grainy copy", {60, 40, 30, 30}, 2),
      half_busy("pale target beside noise", 0),
      half_busy("grainy pale target beside noise", 2),
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TemplateMatch exact = exact_best_match(c.frame, c.templ);
    const TemplateMatch opencv = opencv_best_match(c.frame, c.templ);
    const TemplateMatch actual = TemplateSearcher().best_match(c.frame, c.templ);
    EXPECT_EQ(actual.top_left, exact.top_left);
    EXPECT_NEAR(actual.score, exact.score, 1e-6);
    EXPECT_EQ(actual.top_left, opencv.top_left);
    EXPECT_NEAR(actual.score, opencv.score, 5e-3);
  }
}

}  // namespace
}  // namespace ravelin
