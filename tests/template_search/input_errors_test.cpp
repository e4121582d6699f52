// Inputs the search refuses: a clear error, and nothing kept.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search.h"
#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::noise_image;

TEST(SearchInputErrors, ATemplateLargerThanTheFrameInEitherDirectionFails) {
  const cv::Mat frame = noise_image({100, 80}, 1);
  TemplateSearcher searcher;
  // One pixel too wide, one too high, and both, against a frame of 100 x 80.
  for (const cv::Size size : {cv::Size(101, 10), cv::Size(10, 81), cv::Size(101, 81)}) {
    SCOPED_TRACE(size);
    const cv::Mat templ = noise_image(size, 2);
    EXPECT_THROW(
        {
          try {
            searcher.best_match(frame, templ);
          } catch (const std::runtime_error& error) {
            // The message is checked inside, then the error is thrown on, because EXPECT_THROW has
            // to see it leave the statement.
            EXPECT_EQ(std::string(error.what()), "template larger than the frame");
            throw;
          }
        },
        std::runtime_error);
    EXPECT_THROW(best_match(frame, templ), std::runtime_error);
  }
  // All three refusals left nothing in the caches.
  EXPECT_EQ(searcher.stats().bytes_held, 0u);
  // A template exactly as large as the frame is still allowed and has one place. It also shows
  // that the searcher works after refusals.
  EXPECT_EQ(searcher.best_match(frame, noise_image({100, 80}, 3)).top_left, cv::Point(0, 0));
}

// A wrong kind of image gives std::invalid_argument, which is not a std::runtime_error, so callers
// can tell it from a template that is too large.
TEST(SearchInputErrors, EmptyImagesAndOtherPixelTypesAreRefused) {
  const cv::Mat good_frame = noise_image({60, 40}, 4);
  const cv::Mat good_templ = noise_image({8, 8}, 5);
  struct Case {
    const char* name;
    cv::Mat frame;
    cv::Mat templ;
  };
  const Case cases[] = {
      {"empty frame", cv::Mat(), good_templ},
      {"empty template", good_frame, cv::Mat()},
      {"grey frame", cv::Mat(40, 60, CV_8UC1, cv::Scalar(9)), good_templ},
      {"frame with alpha", cv::Mat(40, 60, CV_8UC4, cv::Scalar(1, 2, 3, 4)), good_templ},
      {"float template", good_frame, cv::Mat(8, 8, CV_32FC3, cv::Scalar(0.5, 0.1, 0.2))},
      {"16-bit template", good_frame, cv::Mat(8, 8, CV_16UC3, cv::Scalar(300, 2, 1))},
  };
  // One searcher serves all the cases, so the counters below would show a trace left by any of
  // them.
  TemplateSearcher searcher;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(searcher.best_match(c.frame, c.templ), std::invalid_argument);
  }
  // No miss is counted even where the frame itself was good, so both images are checked before the
  // frame is looked up.
  EXPECT_EQ(searcher.stats().frame_misses, 0u);
  EXPECT_EQ(searcher.stats().bytes_held, 0u);
}

}  // namespace
}  // namespace ravelin
