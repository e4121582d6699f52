// The fast search against cv::matchTemplate + cv::minMaxLoc over frames and templates of every
// kind the engine meets, and a few it should survive.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search.h"
#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::noise_image;
using testing::opencv_best_match;
using testing::paste;
using testing::screen_like_image;

// One search to run. The test draws its expected answer from OpenCV, so a case needs no expected
// score of its own.
struct SearchCase {
  cv::Mat frame;
  cv::Mat templ;
  // When set, the test also requires the search to answer this very place. It stays empty where
  // the template was altered after the cut, or where an earlier place can score as well.
  std::optional<cv::Point> planted;  // where the template was put, when it was
};

// Frame and template come from different seeds, so the pasted copy is the one exact match. The
// template has to fit at `where`, because paste takes that rectangle of the frame.
SearchCase planted_noise(cv::Size frame_size, cv::Size templ_size, cv::Point where) {
  cv::Mat frame = noise_image(frame_size, 1);
  cv::Mat templ = noise_image(templ_size, 2);
  paste(frame, templ, where);
  return {frame, templ, where};
}

// The template is cloned, so it owns its rows instead of viewing the frame. The cut must not recur
// earlier in the screen, since its corner is the answer expected.
SearchCase cut_from_screen(cv::Size frame_size, cv::Rect cut) {
  cv::Mat frame = screen_like_image(frame_size, 3);
  return {frame, frame(cut).clone(), cut.tl()};
}

struct NamedCase {
  std::string name;
  // Built on demand: cases() is called for the count, for the names and again in each test, and
  // only the case being run should pay for its images.
  std::function<SearchCase()> make;
};

std::vector<NamedCase> cases() {
  const cv::Size display(1600, 900);
  return {
      {"noise_60x60",
       [=] {
         return planted_noise(display, {60, 60}, {517, 333});
       }},
      {"noise_120x50_last_place",
       [=] {
         // The last place of the map: 1480 + 120 = 1600 and 850 + 50 = 900, so the copy touches
         // the right and bottom edges.
         return planted_noise(display, {120, 50}, {1480, 850});
       }},
      {"noise_200x80_first_place",
       [=] {
         return planted_noise(display, {200, 80}, {0, 0});
       }},
      {"noise_absent",
       [=] {
         // Independent noise with no copy in it: the best score is a chance peak, and both
         // searches must still pick the same one.
         return SearchCase{noise_image(display, 4), noise_image({60, 60}, 5), {}};
       }},
      {"screen_button_120x50",
       [=] {
         return cut_from_screen(display, {700, 420, 120, 50});
       }},
      {"screen_200x80",
       [=] {
         return cut_from_screen(display, {1203, 17, 200, 80});
       }},
      {"screen_noisy_copy",
       [=] {
         cv::Mat templ = screen_like_image(display, 3)(cv::Rect(300, 600, 90, 40)).clone();
         // Adds 0 to 8 to each channel of a cut from the same screen, so the best score falls
         // short of a perfect match.
         templ += noise_image(templ.size(), 6, 0, 9);
         return SearchCase{screen_like_image(display, 3), templ, {}};
       }},
      {"screen_absent",
       [=] {
         // Seeds 7 and 8 share the shaded ground but place their panels differently, so the
         // template meets likenesses without a true copy.
         return SearchCase{screen_like_image(display, 7),
                           screen_like_image(display, 8)(cv::Rect(50, 50, 60, 60)).clone(),
                           {}};
       }},
      {"inverted_patch",
       [=] {
         cv::Mat frame = noise_image({320, 240}, 9);
         // Each value becomes 255 minus itself, so the place it was cut from, (40, 30), correlates
         // at -1. The best must be found elsewhere, and a search that ignored the sign would go
         // wrong here.
         cv::Mat templ = cv::Scalar::all(255) - frame(cv::Rect(40, 30, 25, 25));
         return SearchCase{frame, templ, {}};
       }},
      {"flat_frame",
       [=] {
         // No window has any variance, so every place scores 0 and the first one must win.
         cv::Mat frame(display, CV_8UC3, cv::Scalar(90, 140, 200));
         return SearchCase{frame, noise_image({60, 60}, 10), {}};
       }},
      {"flat_regions_corner",
       [=] {
         // Flat panels without grain: windows inside them have no variance at all.
         cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
         cv::rectangle(frame, cv::Rect(100, 100, 300, 200), cv::Scalar(30, 200, 90), cv::FILLED);
         cv::rectangle(frame, cv::Rect(450, 50, 100, 300), cv::Scalar(250, 250, 250), cv::FILLED);
         // The cut spans x 380 to 419 and y 280 to 319, while the green panel ends at x 399 and y
         // 299: its top-left 20 x 20 pixels are panel and the rest is ground.
         cv::Mat templ = frame(cv::Rect(380, 280, 40, 40)).clone();
         return SearchCase{frame, templ, {}};
       }},
      {"half_flat_frame",
       [=] {
         cv::Mat frame = noise_image(display, 11);
         // A quarter of the frame has no variance. Windows wholly inside it must score 0, while
         // those crossing its edge are scored as usual.
         frame(cv::Rect(0, 0, 800, 450)).setTo(cv::Scalar(128, 128, 128));
         return SearchCase{frame, noise_image({120, 50}, 12), {}};
       }},
      {"flat_template",
       [=] {
         // A template without variance counts as a match everywhere: score 1 at the first place.
         cv::Mat templ(30, 40, CV_8UC3, cv::Scalar(10, 20, 30));
         return SearchCase{noise_image(display, 13), templ, {}};
       }},
      {"one_pixel_template",
       [=] {
         cv::Mat frame = noise_image({200, 100}, 14);
         // A single pixel has no variance either, so it is treated as a flat template and the
         // answer is (0, 0), not (5, 5). That is why no planted place is given.
         return SearchCase{frame, frame(cv::Rect(5, 5, 1, 1)).clone(), {}};
       }},
      {"frame_sized_copy",
       [=] {
         cv::Mat frame = noise_image({97, 61}, 15);
         // The template fills the frame, so the map has exactly one place.
         return SearchCase{frame, frame.clone(), cv::Point(0, 0)};
       }},
      {"frame_sized_other",
       [=] {
         return SearchCase{noise_image({97, 61}, 16), noise_image({97, 61}, 17), {}};
       }},
      {"row_template_13x1",
       [=] {
         return planted_noise({300, 200}, {13, 1}, {100, 150});
       }},
      {"row_template_in_the_last_row",
       [=] {
         // 200 rows: the last ones are transformed one at a time after the batches.
         return planted_noise({300, 200}, {13, 1}, {287, 199});
       }},
      {"column_template_1x9",
       [=] {
         // The last column, x = 299, with a template one pixel wide.
         return planted_noise({300, 200}, {1, 9}, {299, 3});
       }},
      {"two_pixels_2x1",
       [=] {
         return planted_noise({300, 200}, {2, 1}, {7, 9});
       }},
      {"odd_frame_1601x899",
       [=] {
         // Odd sizes with the copy in the last place: 1540 + 61 = 1601 and 840 + 59 = 899.
         return planted_noise({1601, 899}, {61, 59}, {1540, 840});
       }},
      {"prime_frame_997x613",
       [=] {
         // Both sides are prime, so neither splits into small factors for a transform. The copy
         // touches the bottom edge: 596 + 17 = 613.
         return planted_noise({997, 613}, {31, 17}, {3, 596});
       }},
      {"small_frame_37x23",
       [=] {
         return planted_noise({37, 23}, {7, 5}, {30, 18});
       }},
      {"tiny_frame_3x2",
       [=] {
         // Only two places exist, (0, 0) and (1, 0), and the copy lies in the second.
         return planted_noise({3, 2}, {2, 2}, {1, 0});
       }},
      {"display_1280x720",
       [=] {
         return cut_from_screen({1280, 720}, {640, 360, 60, 60});
       }},
      {"display_1920x1080",
       [=] {
         return cut_from_screen({1920, 1080}, {1700, 1000, 200, 80});
       }},
      {"display_960x540",
       [=] {
         return cut_from_screen({960, 540}, {11, 470, 120, 50});
       }},
      {"display_2560x1440",
       [=] {
         return cut_from_screen({2560, 1440}, {2000, 100, 60, 60});
       }},
      {"frame_view",
       [=] {
         // A view into a larger picture: its rows are not contiguous.
         cv::Mat whole = noise_image({700, 500}, 18);
         // Rows start 2100 bytes apart (700 x 3) but hold 1800 bytes of frame (600 x 3), so code
         // that reads straight on would take in pixels from outside the view.
         cv::Mat frame = whole(cv::Rect(50, 40, 600, 400));
         cv::Mat templ = frame(cv::Rect(222, 111, 45, 35)).clone();
         return SearchCase{frame, templ, cv::Point(222, 111)};
       }},
      {"template_one_channel_flat",
       [=] {
         cv::Mat frame = noise_image({400, 300}, 19);
         cv::Mat templ = frame(cv::Rect(150, 100, 30, 30)).clone();
         std::vector<cv::Mat> planes;
         cv::split(templ, planes);
         // The middle channel loses its variance while the other two keep theirs, so the template
         // as a whole is not flat and those two must carry the score.
         planes[1].setTo(77);
         cv::merge(planes, templ);
         return SearchCase{frame, templ, {}};
       }},
      {"dark_values",
       [=] {
         return planted_noise({400, 300}, {20, 20}, {10, 270});
       }},
  };
}

// The parameter is an index into cases(), whose order must therefore be the same on each call.
class DifferentialSearch : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DifferentialSearch, SameBestPlaceAndScoreAsMatchTemplate) {
  const SearchCase c = cases()[GetParam()].make();
  const TemplateMatch expected = opencv_best_match(c.frame, c.templ);
  TemplateSearcher searcher;
  const TemplateMatch fresh = searcher.best_match(c.frame, c.templ);
  const TemplateMatch again = searcher.best_match(c.frame, c.templ);  // both spectra cached
  const TemplateMatch shared = best_match(c.frame, c.templ);

  // A first search, a repeat on the same searcher and the free function must all agree, so neither
  // reused spectra nor the other entry point may change an answer.
  for (const TemplateMatch& actual : {fresh, again, shared}) {
    EXPECT_EQ(actual.top_left, expected.top_left);
    EXPECT_NEAR(actual.score, expected.score, 1e-4);
  }
  if (c.planted) {
    // Checks the case rather than the search: the planted copy has to be the best place for the
    // comparison to mean what the case's name says.
    EXPECT_EQ(fresh.top_left, *c.planted) << "the case itself is wrong";
  }
}

// The range excludes its end, so the indices run from 0 to size - 1. GoogleTest needs the names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DifferentialSearch,
                         ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           return cases()[param.param].name;
                         });

// One-colour templates whose variance matchTemplate's own rounding leaves just above its
// flatness test: its map is then rounding noise that peaks at exactly 0, at a place that noise
// decides. The search gives that 0 and the first place.
TEST(DifferentialSearch, OneColourTemplateThatMatchTemplateDoesNotSeeAsFlat) {
  const cv::Mat frame = noise_image({300, 200}, 20);
  const cv::Mat templ(13, 7, CV_8UC3, cv::Scalar(3, 21, 39));
  cv::Scalar mean, deviation;
  cv::meanStdDev(templ, mean, deviation);
  // The sum of the squared deviations is what the flatness test looks at. Below DBL_EPSILON the
  // template would count as flat and score 1, and the expectations below would not apply.
  ASSERT_GE(deviation.dot(deviation), DBL_EPSILON) << "OpenCV now sees it as flat";

  // Only OpenCV's score is checked, since its place depends on rounding; the search's place is
  // pinned further down.
  EXPECT_EQ(opencv_best_match(frame, templ).score, 0.0);
  const TemplateMatch actual = TemplateSearcher().best_match(frame, templ);
  EXPECT_EQ(actual.score, 0.0);
  EXPECT_EQ(actual.top_left, cv::Point(0, 0));
}

}  // namespace
}  // namespace ravelin
