// Searches on measured plans and the wisdom file that keeps them between runs. Measuring stays
// on for the rest of the process, so each search uses a frame size of its own, padded to a size
// of its own: a size met before finds its plans made already and writes nothing.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/template_search/template_search.h"
#include "bot_engine_adb/template_search/template_search_fftw.h"
#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "bot_engine_adb/template_search/template_search_wisdom.h"
#include "tests/support/temp_folder.h"
#include "tests/template_search/search_fixtures.h"

namespace ravelin {
namespace {

using template_search::import_wisdom_text;
using template_search::PaddedTransforms;
using template_search::read_wisdom_file;
using template_search::wisdom_text;
using testing::noise_image;
using testing::opencv_best_match;
using testing::paste;
using testing::TempFolder;
using testing::write_file;

// Searches on a frame of this size, checked against matchTemplate: the first one while its
// plans are measured, one more once they are.
void expect_searches_right(cv::Size frame_size, std::uint64_t seed) {
  cv::Mat frame = noise_image(frame_size, seed);
  const cv::Mat templ = noise_image({9, 7}, seed + 1);
  paste(frame, templ, {frame_size.width - 12, 3});
  const TemplateMatch expected = opencv_best_match(frame, templ);
  const TemplateMatch first = TemplateSearcher().best_match(frame, templ);
  PaddedTransforms::finish_measuring();
  EXPECT_TRUE(PaddedTransforms::for_frame(frame_size.height, frame_size.width).measured());
  const TemplateMatch measured = TemplateSearcher().best_match(frame, templ);
  for (const TemplateMatch& actual : {first, measured}) {
    EXPECT_EQ(actual.top_left, expected.top_left);
    EXPECT_NEAR(actual.score, expected.score, 1e-4);
  }
}

bool holds_this_runs_wisdom(const std::filesystem::path& file) {
  const auto text = read_wisdom_file(file);
  return text && *text == wisdom_text() && import_wisdom_text(*text);
}

TEST(MeasuredPlans, SearchesStayRightAndTheFileKeepsTheWisdom) {
  TempFolder folder;
  const auto file = folder / "fftw_wisdom.txt";
  measure_search_plans(file);
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing measured yet";
  const int widths[] = {61, 75, 90};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    expect_searches_right({widths[step], 47}, 10 + static_cast<std::uint64_t>(step));
    EXPECT_TRUE(holds_this_runs_wisdom(file));
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "fftw_wisdom.txt.new"));
}

TEST(MeasuredPlans, AFileThatIsNotThisMachinesWisdomIsPassedOverAndReplaced) {
  const std::string good = wisdom_text();
  const std::string header = good.substr(0, good.find('\n') + 1);
  const std::string body = good.substr(header.size());
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"another program's file", "{\"serial\": \"127.0.0.1:5555\"}\n"},
      {"another FFTW", "Ravelin FFTW wisdom 1; fftw-2.1.5; SSE SSE2\n" + body},
      {"another CPU", header.substr(0, header.size() - 1) + " AVX9000\n" + body},
      {"cut short", good.substr(0, good.size() - 3)},
      {"section longer than the file", header + "float 999999\n(fftw"},
      {"length that is no number", header + "float -4\n(fftw"},
      {"wisdom FFTW cannot read", header + "float 9\n(garbage)double 2\n()"},
      {"bytes after the wisdom", good + "x"},
  };
  const int widths[] = {160, 162, 180, 192, 200, 216, 270, 288, 300, 320};
  ASSERT_LE(cases.size(), std::size(widths));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_FALSE(import_wisdom_text(cases[i].text));
    TempFolder folder;
    const auto file = folder / "fftw_wisdom.txt";
    write_file(file, cases[i].text);
    measure_search_plans(file);
    expect_searches_right({widths[i], 53}, 30 + i);
    EXPECT_TRUE(holds_this_runs_wisdom(file));
  }
}

TEST(MeasuredPlans, WisdomOfAnEarlierRunIsTakenIn) {
  TempFolder folder;
  const auto file = folder / "fftw_wisdom.txt";
  measure_search_plans(file);
  expect_searches_right({101, 57}, 50);
  const auto written = read_wisdom_file(file);
  ASSERT_TRUE(written);
  EXPECT_TRUE(import_wisdom_text(*written));
  // Taken in again at the start of the next run, it leaves the file as it is.
  measure_search_plans(file);
  EXPECT_EQ(read_wisdom_file(file), written);
}

TEST(MeasuredPlans, AnUnwritableFileCostsOnlyTheWisdom) {
  TempFolder folder;
  write_file(folder / "blocked", "a file where the folder should be");
  const auto file = folder / "blocked" / "fftw_wisdom.txt";
  measure_search_plans(file);
  expect_searches_right({119, 71}, 60);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace ravelin
