// Pictures where matchTemplate's own float arithmetic strays from its definition by more than
// 1e-4, or enough to swap two near-equal places (bright, low-contrast content): the search
// follows the definition, summed exactly.
#include <string>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::exact_best_match;
using testing::noise_image;
using testing::opencv_best_match;
using testing::screen_like_image;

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

// Cases from a random sweep where matchTemplate's best place or score strays from the exact one.
ExactCase other_screen(const char* name, cv::Size size, std::uint64_t seed, cv::Rect cut) {
  return {name, screen_like_image(size, seed), screen_like_image(size, seed + 7)(cut).clone()};
}

TEST(ExactReference, LowContrastPictures) {
  cv::Mat grainy_frame = screen_like_image({288, 393}, 137);
  const ExactCase cases[] = {
      pale_copy("pale exact copy", {60, 40, 32, 32}, 0),
      pale_copy("pale grainy copy", {60, 40, 30, 30}, 2),
      half_busy("pale target beside noise", 0),
      half_busy("grainy pale target beside noise", 2),
      other_screen("near tie, matchTemplate takes the other", {222, 173}, 80, {60, 76, 58, 18}),
      other_screen("near tie in a tall frame", {204, 336}, 125, {59, 233, 59, 14}),
      other_screen("a 7 x 1 template", {369, 238}, 110, {352, 119, 7, 1}),
      {"grainy 8 x 3 cut", grainy_frame,
       grainy_frame(cv::Rect(252, 43, 8, 3)).clone() + noise_image({8, 3}, 1137, 0, 18)},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TemplateMatch exact = exact_best_match(c.frame, c.templ);
    const TemplateMatch opencv = opencv_best_match(c.frame, c.templ);
    const TemplateMatch actual = TemplateSearcher().best_match(c.frame, c.templ);
    EXPECT_EQ(actual.top_left, exact.top_left);
    EXPECT_NEAR(actual.score, exact.score, 1e-5);
    EXPECT_NEAR(actual.score, opencv.score, 5e-3);
  }
}

}  // namespace
}  // namespace ravelin
