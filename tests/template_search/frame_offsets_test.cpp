// The frame's channel offsets are cv::mean's, rounded, for every shape of frame: the search's
// rounding, and so its answers, depend on them.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search_spectra.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::noise_image;
using testing::screen_like_image;

struct OffsetCase {
  std::string name;
  cv::Mat frame;
};

// Offsets are compared for exact equality, which is sound because both sides are whole numbers
// held in doubles.
TEST(FrameOffsets, AreOpenCvsMeanRounded) {
  cv::Mat halves(90, 160, CV_8UC3, cv::Scalar(10, 200, 0));
  // Half of the 160 columns are one higher, giving means of 10.5, 200.5 and 0.5. std::round takes
  // halves away from zero, to 11, 201 and 1; rounding halves to even would give 10, 200 and 0 and
  // fail.
  halves(cv::Rect(0, 0, 80, 90)).setTo(cv::Scalar(11, 201, 1));  // means of exactly x.5
  // Kept whole so that a case can view part of it: rows 2100 bytes apart, of which 1803 belong to
  // the view.
  const cv::Mat whole = noise_image({700, 500}, 3);
  const std::vector<OffsetCase> cases = {
      {"display noise", noise_image({1600, 900}, 1)},
      {"screen", screen_like_image({1600, 900}, 2)},
      {"halves at x.5", halves},
      {"white", cv::Mat(900, 1600, CV_8UC3, cv::Scalar::all(255))},
      {"odd width, a row not a whole number of lanes", noise_image({1601, 899}, 4)},
      {"narrower than one lane", noise_image({5, 40}, 5)},
      {"one pixel", noise_image({1, 1}, 6)},
      {"view with rows apart", whole(cv::Rect(33, 21, 601, 400))},
      {"bright noise", noise_image({1280, 720}, 7, 200, 256)},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Scalar mean = cv::mean(c.frame);
    const cv::Scalar offsets = template_search::frame_offsets(c.frame);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(offsets[channel], std::round(mean[channel])) << "channel " << channel;
    }
  }
}

}  // namespace
}  // namespace ravelin
