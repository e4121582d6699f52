// One searcher shared by several threads, with caches small enough that entries leave while
// other searches still use them.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using testing::noise_image;
using testing::opencv_best_match;

// Repeats are certain here: 48 searches draw on only 3 frames and 4 templates. Each result must
// equal what matchTemplate gives, whichever thread filled or emptied a cache entry.
TEST(SearcherThreads, ConcurrentSearchesGiveTheSingleThreadedResults) {
  std::vector<cv::Mat> frames, templs;
  for (int i = 0; i < 3; ++i) frames.push_back(noise_image({240, 160}, 100 + i));
  for (int i = 0; i < 4; ++i) {
    // Every cut stays inside the 240 x 160 frame: the last, i = 3, starts at (95, 67) and is 29 x
    // 18.
    const cv::Rect cut(30 * i + 5, 20 * i + 7, 20 + 3 * i, 18);
    templs.push_back(frames[i % 3](cut).clone() + noise_image(cut.size(), 200 + i, 0, 6));
  }
  std::vector<std::vector<TemplateMatch>> expected(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    for (const cv::Mat& templ : templs) expected[f].push_back(opencv_best_match(frames[f], templ));
  }

  // One frame slot for three frames and two template slots for four templates, so entries are
  // displaced throughout the run.
  TemplateSearcher searcher({.frames = 1, .templates = 2, .idle_buffers = 1});
  constexpr int THREADS = 4, SEARCHES = 12;
  // Sized before the threads start: each thread appends only to its own inner vector, so the
  // results need no lock.
  std::vector<std::vector<TemplateMatch>> found(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // t is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the join below.
    threads.emplace_back([&, t] {
      for (int s = 0; s < SEARCHES; ++s) {
        // Thread 1 at search 2 has turn 3: frame 0 and template (1 + 1) % 4 = 2. The check below
        // must use the same formula.
        const auto turn = static_cast<std::size_t>(t + s);
        found[t].push_back(searcher.best_match(frames[turn % 3], templs[(turn / 3 + t) % 4]));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < THREADS; ++t) {
    for (int s = 0; s < SEARCHES; ++s) {
      const auto turn = static_cast<std::size_t>(t + s);
      const TemplateMatch& want = expected[turn % 3][(turn / 3 + t) % 4];
      SCOPED_TRACE(::testing::Message() << "thread " << t << " search " << s);
      EXPECT_EQ(found[t][s].top_left, want.top_left);
      EXPECT_NEAR(found[t][s].score, want.score, 1e-4);
    }
  }
  const TemplateSearcherStats stats = searcher.stats();
  // Each search counts one hit or one miss per cache, so both sums are 4 * 12 = 48.
  EXPECT_EQ(stats.frame_hits + stats.frame_misses, std::size_t{THREADS * SEARCHES});
  EXPECT_EQ(stats.template_hits + stats.template_misses, std::size_t{THREADS * SEARCHES});
}

}  // namespace
}  // namespace ravelin
