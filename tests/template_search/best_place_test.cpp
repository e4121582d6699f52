// The best place when the best so far changes within a row of places, or between rows close
// together: copies of one template, some spoilt by grain, placed along the same rows. Checked
// against the exact sums.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::exact_best_match;
using testing::noise_image;
using testing::paste;

struct Copy {
  cv::Point where;
  int grain;  // noise added to this copy, 0 for a clean one
};

struct PlaceCase {
  std::string name;
  std::vector<Copy> copies;
  cv::Point clean;  // where the clean copy lies
};

TEST(BestPlace, ChangesOfTheBestAlongAndAcrossRows) {
  const cv::Mat templ = noise_image({21, 13}, 40);
  const std::vector<PlaceCase> cases = {
      {"spoilt copy, then the clean one later in its row",
       {{{10, 50}, 60}, {{170, 50}, 0}},
       {170, 50}},
      {"clean copy, then a spoilt one later in its row",
       {{{10, 50}, 0}, {{170, 50}, 20}},
       {10, 50}},
      {"copies better and better along one row",
       {{{5, 80}, 90}, {{60, 80}, 50}, {{115, 80}, 20}, {{170, 80}, 0}},
       {170, 80}},
      {"a row holding only worse copies after the best",
       {{{90, 10}, 0}, {{5, 11}, 40}, {{140, 11}, 40}},
       {90, 10}},
      {"the clean copy one row below a nearly clean one",
       {{{30, 60}, 6}, {{120, 61}, 0}},
       {120, 61}},
      {"the clean copy in the last place", {{{0, 0}, 30}, {{179, 107}, 0}}, {179, 107}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat frame = noise_image({200, 120}, 41);
    for (std::size_t i = 0; i < c.copies.size(); ++i) {
      cv::Mat copy = templ.clone();
      if (c.copies[i].grain > 0) copy += noise_image(templ.size(), 42 + i, 0, c.copies[i].grain);
      paste(frame, copy, c.copies[i].where);
    }
    const TemplateMatch exact = exact_best_match(frame, templ);
    ASSERT_EQ(exact.top_left, c.clean) << "the case itself is wrong";
    const TemplateMatch actual = TemplateSearcher().best_match(frame, templ);
    EXPECT_EQ(actual.top_left, exact.top_left);
    EXPECT_NEAR(actual.score, exact.score, 1e-5);
  }
}

// Near-equal places spread over the whole map: most rows then hold no place that may beat the
// best, and the ones that do must still be found in order.
TEST(BestPlace, SmoothFramesWithManyNearEqualPlaces) {
  for (const std::uint64_t seed : {50u, 51u, 52u}) {
    SCOPED_TRACE(seed);
    cv::Mat frame = noise_image({150, 100}, seed);
    cv::GaussianBlur(frame, frame, cv::Size(0, 0), 4.0);
    const cv::Mat templ =
        frame(cv::Rect(40, 30, 17, 11)).clone() + noise_image({17, 11}, seed + 10, 0, 3);
    const TemplateMatch exact = exact_best_match(frame, templ);
    const TemplateMatch actual = TemplateSearcher().best_match(frame, templ);
    EXPECT_EQ(actual.top_left, exact.top_left);
    EXPECT_NEAR(actual.score, exact.score, 1e-5);
  }
}

}  // namespace
}  // namespace ravelin
