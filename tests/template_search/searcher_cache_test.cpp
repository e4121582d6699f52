// What the searcher keeps between searches: reused only for equal pixels, and bounded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "bot_engine_adb/template_search/template_search_spectra.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::noise_image;
using testing::opencv_best_match;
using testing::paste;

const cv::Size FRAME_SIZE(320, 240);

// Takes the searcher from the caller, so its caches and counters carry over from one check to the
// next. Each call adds one search to them.
void expect_same_as_opencv(TemplateSearcher& searcher, const cv::Mat& frame, const cv::Mat& templ) {
  const TemplateMatch expected = opencv_best_match(frame, templ);
  const TemplateMatch actual = searcher.best_match(frame, templ);
  EXPECT_EQ(actual.top_left, expected.top_left);
  EXPECT_NEAR(actual.score, expected.score, 1e-4);
}

// A cut of the frame with a little grain, so that the best score stays below 1.
cv::Mat grainy_cut(const cv::Mat& frame, cv::Rect cut, std::uint64_t seed) {
  // Adds 0 to 4 per channel to a copy of the cut; the frame is left as it was.
  return frame(cut).clone() + noise_image(cut.size(), seed, 0, 5);
}

TEST(SearcherCache, SeveralTemplatesOnOneFrameTransformTheFrameOnce) {
  const cv::Mat frame = noise_image(FRAME_SIZE, 1);
  TemplateSearcher searcher;
  for (const cv::Rect cut :
       {cv::Rect(10, 10, 20, 20), cv::Rect(200, 100, 35, 12), cv::Rect(290, 200, 30, 40)}) {
    expect_same_as_opencv(searcher, frame, grainy_cut(frame, cut, 2));
  }
  const TemplateSearcherStats stats = searcher.stats();
  // Three searches: the first transforms the frame, the other two find it kept, and each template
  // is new.
  EXPECT_EQ(stats.frame_misses, 1u);
  EXPECT_EQ(stats.frame_hits, 2u);
  EXPECT_EQ(stats.template_misses, 3u);
}

// A capture written into the buffer of the last one keeps its address: only its pixels tell.
struct InPlaceChange {
  std::string name;
  // A plain function pointer, so the lambdas below cannot capture. Each must write into the
  // frame's existing buffer and not replace it.
  void (*change)(cv::Mat& frame);
};

class NewPixelsInTheSameBuffer : public ::testing::TestWithParam<InPlaceChange> {};

TEST_P(NewPixelsInTheSameBuffer, AreSearchedAsANewFrame) {
  cv::Mat frame = noise_image(FRAME_SIZE, 3);
  const cv::Mat templ = noise_image({24, 18}, 4);
  paste(frame, templ, {100, 60});
  const uchar* address = frame.data;
  TemplateSearcher searcher;
  // Fills the cache with the old pixels, without which the second search would have nothing stale
  // to reuse.
  const TemplateMatch before = searcher.best_match(frame, templ);
  ASSERT_EQ(before.top_left, cv::Point(100, 60));

  GetParam().change(frame);
  // If the change had moved the frame to a new buffer, the case would no longer test what it
  // claims.
  ASSERT_EQ(frame.data, address);
  expect_same_as_opencv(searcher, frame, templ);
  // The counters matter beside the answer: a change too small to move the best place would
  // otherwise go unnoticed.
  EXPECT_EQ(searcher.stats().frame_misses, 2u);
  EXPECT_EQ(searcher.stats().frame_hits, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, NewPixelsInTheSameBuffer,
    ::testing::Values(
        InPlaceChange{"template_moved",
                      [](cv::Mat& frame) {
                        cv::Mat moved = noise_image(FRAME_SIZE, 5);
                        // The patch is cloned out of the old frame before that frame is
                        // overwritten on the next line.
                        paste(moved, frame(cv::Rect(100, 60, 24, 18)).clone(), {7, 200});
                        moved.copyTo(frame);
                      }},
        InPlaceChange{
            "block_inside_the_match",
            [](cv::Mat& frame) { frame(cv::Rect(110, 65, 3, 3)).setTo(cv::Scalar(255, 0, 255)); }},
        InPlaceChange{"one_pixel_in_the_last_row",
                      [](cv::Mat& frame) {
                        uchar& green =
                            frame.at<cv::Vec3b>(FRAME_SIZE.height - 1, FRAME_SIZE.width - 1)[1];
                        // Flips the lowest bit, so the last pixel of the frame differs by exactly
                        // 1. Comparing only a sample of the pixels, or stopping short of the end,
                        // would miss it.
                        green = static_cast<uchar>(green ^ 1);
                      }}),
    [](const ::testing::TestParamInfo<InPlaceChange>& param) { return param.param.name; });

TEST(SearcherCache, ATemplateReplacedInItsBufferIsTransformedAgain) {
  const cv::Mat frame = noise_image(FRAME_SIZE, 6);
  cv::Mat templ = grainy_cut(frame, {50, 50, 30, 20}, 7);
  TemplateSearcher searcher;
  ASSERT_EQ(searcher.best_match(frame, templ).top_left, cv::Point(50, 50));

  const uchar* address = templ.data;
  // Same size and type, so copyTo reuses the buffer. The new cut comes from elsewhere, so a stale
  // spectrum would answer (50, 50) again.
  grainy_cut(frame, {250, 180, 30, 20}, 8).copyTo(templ);  // the file replaced on disk
  ASSERT_EQ(templ.data, address);
  EXPECT_EQ(searcher.best_match(frame, templ).top_left, cv::Point(250, 180));
  expect_same_as_opencv(searcher, frame, templ);
  // Three searches but two misses: the last one repeats the second template and reuses its
  // spectrum.
  EXPECT_EQ(searcher.stats().template_misses, 2u);
}

TEST(SearcherCache, ATemplateSpectrumServesOnlyFramesOfTheSamePaddedSize) {
  const cv::Mat templ = noise_image({16, 16}, 9);
  TemplateSearcher searcher;
  // 319 x 239 pads to 320 x 240; 400 x 300 is a size of its own.
  for (const cv::Size size : {cv::Size(320, 240), cv::Size(319, 239), cv::Size(400, 300)}) {
    cv::Mat frame = noise_image(size, 10);
    // Four columns are left to the right of the 16-pixel copy, so it fits in each of the sizes.
    paste(frame, templ, {size.width - 20, 3});
    SCOPED_TRACE(size);
    expect_same_as_opencv(searcher, frame, templ);
  }
  // The first frame transforms the template, the second reuses it at the same padded size, and the
  // third needs it again at its own size.
  EXPECT_EQ(searcher.stats().template_misses, 2u);
  EXPECT_EQ(searcher.stats().template_hits, 1u);
}

TEST(SearcherCache, KeepsTheMostRecentTemplates) {
  const cv::Mat frame = noise_image(FRAME_SIZE, 11);
  std::vector<cv::Mat> templs;
  for (int i = 0; i < 3; ++i) templs.push_back(grainy_cut(frame, {40 * i, 30, 20, 20}, 12));
  // Room for two templates, so the third search has to push out the first template.
  TemplateSearcher searcher({.frames = 1, .templates = 2, .idle_buffers = 1});
  for (const cv::Mat& templ : templs) searcher.best_match(frame, templ);
  ASSERT_EQ(searcher.stats().template_misses, 3u);

  // The two kept templates are searched before the dropped one, because a miss stores its template
  // and would push one of them out.
  searcher.best_match(frame, templs[2]);
  searcher.best_match(frame, templs[1]);
  EXPECT_EQ(searcher.stats().template_hits, 2u);
  searcher.best_match(frame, templs[0]);  // the oldest was dropped
  EXPECT_EQ(searcher.stats().template_misses, 4u);
}

std::size_t spectrum_bytes(cv::Size frame) {
  // one channel, complex float
  return template_search::transforms_for_frame(frame).bins() * 8;
}

TEST(SearcherCache, MemoryStaysWithinTheLimits) {
  const TemplateSearcherLimits limits{.frames = 2, .templates = 3, .idle_buffers = 1};
  const cv::Size templ_size(20, 20);
  // A kept frame is three channel spectra plus a copy of its pixels, which is needed to recognise
  // equal ones: 320 x 240 x 3 = 230400 bytes for the copy.
  const std::size_t frame_entry = 3 * spectrum_bytes(FRAME_SIZE) + FRAME_SIZE.area() * 3;
  const std::size_t templ_entry = 3 * spectrum_bytes(FRAME_SIZE) + templ_size.area() * 3;
  // One working buffer covers two spectra: a frame channel and the product.
  const std::size_t work_buffer = 2 * spectrum_bytes(FRAME_SIZE);
  const std::size_t bound =
      limits.frames * frame_entry + limits.templates * templ_entry + work_buffer;

  TemplateSearcher searcher(limits);
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 5; ++i) {
      // Seeds 20 to 39, never repeated, so each of the 20 searches brings a new frame and pushes
      // against the limit.
      const cv::Mat frame = noise_image(FRAME_SIZE, static_cast<std::uint64_t>(20 + round * 5 + i));
      searcher.best_match(frame, noise_image(templ_size, static_cast<std::uint64_t>(40 + i)));
    }
  }
  const TemplateSearcherStats stats = searcher.stats();
  EXPECT_EQ(stats.frame_misses, 20u);
  EXPECT_LE(stats.bytes_held, bound);
  // The limit holds during a search too, not only once it has ended.
  EXPECT_LE(stats.peak_bytes, bound);
  EXPECT_GE(stats.bytes_held, bound / 2) << "the caches hold nothing: the test proves nothing";
}

TEST(SearcherCache, ReleasedMemoryIsGivenBackAndTheNextSearchesTransformAfresh) {
  const cv::Mat frame = noise_image(FRAME_SIZE, 15);
  const cv::Mat templ = grainy_cut(frame, {40, 50, 30, 20}, 16);
  TemplateSearcher searcher;
  expect_same_as_opencv(searcher, frame, templ);
  ASSERT_GT(searcher.stats().bytes_held, 0U);
  searcher.release_memory();
  EXPECT_EQ(searcher.stats().bytes_held, 0U);
  expect_same_as_opencv(searcher, frame, templ);
  const TemplateSearcherStats stats = searcher.stats();
  // The same images miss a second time, which shows that the release dropped the spectra
  // themselves and not just the count of bytes.
  EXPECT_EQ(stats.frame_misses, 2u);
  EXPECT_EQ(stats.template_misses, 2u);
  EXPECT_GT(stats.bytes_held, 0U) << "the searcher keeps spectra again after a release";
}

// Without a frame kept, a search holds its template's spectrum, one frame channel and the
// product: less than the frame's three channels and its copy beside them.
TEST(SearcherCache, WithoutAFrameKeptASearchHoldsOneFrameChannelAtATime) {
  const cv::Size templ_size(20, 20);
  const std::size_t templ_entry = 3 * spectrum_bytes(FRAME_SIZE) + templ_size.area() * 3;
  // The two searchers differ only in whether a frame is kept, so the gap between their peaks comes
  // from that alone.
  TemplateSearcher streamed({.frames = 0, .templates = 1, .idle_buffers = 2});
  TemplateSearcher kept({.frames = 1, .templates = 1, .idle_buffers = 2});
  for (int i = 0; i < 3; ++i) {
    const cv::Mat frame = noise_image(FRAME_SIZE, static_cast<std::uint64_t>(60 + i));
    const cv::Mat templ = grainy_cut(frame, {40 + 60 * i, 30 + 40 * i, 20, 20}, 61);
    expect_same_as_opencv(streamed, frame, templ);
    expect_same_as_opencv(kept, frame, templ);
  }
  // The bound leaves room for two spectra beside the template's entry. Holding all three frame
  // channels at once would break it.
  EXPECT_LE(streamed.stats().peak_bytes, templ_entry + 2 * spectrum_bytes(FRAME_SIZE));
  EXPECT_LT(streamed.stats().peak_bytes, kept.stats().peak_bytes);
  EXPECT_EQ(streamed.stats().frame_misses, 3u);
}

TEST(SearcherCache, WithoutCachesTheResultsAreTheSameAndNothingIsHeld) {
  const cv::Mat frame = noise_image(FRAME_SIZE, 13);
  // With all limits at 0, each search has to give back whatever it used.
  TemplateSearcher searcher({.frames = 0, .templates = 0, .idle_buffers = 0});
  for (int i = 0; i < 3; ++i) {
    expect_same_as_opencv(searcher, frame, grainy_cut(frame, {30 + 50 * i, 90, 25, 25}, 14));
  }
  // The frame is the same each time, yet it is transformed three times because nothing was kept.
  EXPECT_EQ(searcher.stats().frame_misses, 3u);
  EXPECT_EQ(searcher.stats().bytes_held, 0u);
}

}  // namespace
}  // namespace ravelin
