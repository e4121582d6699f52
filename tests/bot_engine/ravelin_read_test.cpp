// The ravelin-read command, run as a program on picture files.
#ifdef RAVELIN_READ_EXE

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/warning_reading.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/template_files.h"
#include "tests/support/text_render.h"

namespace ravelin {
namespace {

using testing::ProcessResult;
using testing::run_process;
using testing::TempFolder;

// The program's own path goes first, as argv[0], and the test's arguments follow unchanged.
ProcessResult run_tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {RAVELIN_READ_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv);
}

// Pictures have to be on disk because the tool runs in its own process; each test has its own
// folder, so file names may repeat between tests.
class RavelinRead : public ::testing::Test {
 protected:
  std::string save(const std::string& name, const cv::Mat& image) {
    return testing::write_template(folder.path(), name, image).string();
  }
  // Paints a loot preview and returns its path. The figures go where the default loot regions lie
  // for this frame size, the places where the `loot` command is expected to look. A different seed
  // gives a different ground behind them.
  std::string preview(const std::string& name, const char* gold, const char* elixir,
                      const char* dark, std::uint32_t seed) {
    cv::Mat frame = testing::textured_ground({1600, 900}, seed, 600);
    const std::pair<const char*, const char*> figures[] = {
        {"gold", gold}, {"elixir", elixir}, {"dark", dark}};
    for (const auto& [key, text] : figures) {
      testing::draw_loot_figure(painter, frame,
                                ratio_rect(default_loot_regions().at(key), frame.size()), text);
    }
    return save(name, frame);
  }

  TempFolder folder;
  testing::TextPainter painter;
};

// Both kinds of thousands separator disappear from the output, and a value of 0 is printed as a
// figure of its own, so a line keeps three columns.
TEST_F(RavelinRead, LootPrintsOneLinePerFileInOrder) {
  const std::string first = preview("bir", "1,234,567", "808,069", "8,500", 1);
  const std::string second = preview("iki", "640 096", "0", "4096", 2);
  const ProcessResult outcome = run_tool({"loot", first, second});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "1234567 808069 8500\n640096 0 4096\n");
}

TEST_F(RavelinRead, FindPrintsTheCentreOrNone) {
  cv::Mat frame = testing::pattern({800, 600}, 1);
  const cv::Mat templ = testing::pattern({41, 30}, 2);
  templ.copyTo(frame(cv::Rect(100, 50, 41, 30)));
  const std::string frame_file = save("ekran", frame);
  // The Turkish letters in this name also check that a path beyond ASCII survives the command
  // line.
  const std::string templ_file = save("düğme", templ);
  const std::string other_file = save("baska", testing::pattern({41, 30}, 3));

  const ProcessResult found = run_tool({"find", frame_file, templ_file});
  EXPECT_EQ(found.exit_code, 0) << found.err;
  // Centre of the pasted patch, 100 + 41/2 = 120 and 50 + 30/2 = 65, then the score with six
  // decimals.
  EXPECT_EQ(found.out, "120 65 1.000000\n");

  const ProcessResult missing = run_tool({"find", frame_file, other_file});
  EXPECT_EQ(missing.exit_code, 0) << missing.err;
  // `rfind` with position 0 tests for a prefix. The score after "none" depends on the patterns, so
  // it is not compared.
  EXPECT_EQ(missing.out.rfind("none ", 0), 0U) << missing.out;

  // A threshold above every score turns the match into none.
  const ProcessResult strict = run_tool({"find", frame_file, templ_file, "1.5"});
  EXPECT_EQ(strict.out.rfind("none 1.0", 0), 0U) << strict.out;
}

TEST_F(RavelinRead, CountAndWarningReadTheFrame) {
  cv::Mat card_bar = testing::textured_ground({1600, 900}, 8, 200);
  // The card spans 250 to 350 across and 720 to 840 down, so its centre is (300, 780). The `count`
  // command below takes that centre first and then the size, 100 by 120.
  cv::rectangle(card_bar, cv::Rect(250, 720, 100, 120), cv::Scalar(90, 60, 40), cv::FILLED);
  // The "x" before the number has to be dropped in reading: "x12" prints as 12.
  painter.draw_in_box(card_bar, "x12", {260, 826, 100, 30}, 28, cv::Scalar(255, 255, 255),
                      {20, 20, 20}, 2, 4);
  const std::string file = save("kart", card_bar);
  const ProcessResult counted = run_tool({"count", file, "300", "780", "100", "120"});
  EXPECT_EQ(counted.exit_code, 0) << counted.err;
  EXPECT_EQ(counted.out, "12\n");

  // The picture without the warning is checked first, so the later "true" can only come from the
  // text painted in between.
  const ProcessResult no_warning = run_tool({"warning", file});
  EXPECT_EQ(no_warning.out, "false\n");
  // The band comes from the same constant as the reading region, so the text stays inside it if
  // the region moves.
  const cv::Rect band = ratio_rect(FARKLI_BIRIM_REGION, card_bar.size());
  painter.draw_in_box(card_bar, "Farklı bir birim seç!", band, 40, cv::Scalar(30, 30, 230),
                      {10, 10, 40}, 2, 60);
  const ProcessResult warned = run_tool({"warning", save("uyari", card_bar)});
  EXPECT_EQ(warned.exit_code, 0) << warned.err;
  EXPECT_EQ(warned.out, "true\n");
}

// Covers a file that is not a picture and one that does not exist, for each command. Both end with
// status 1, unlike the status 2 of a wrong command line.
TEST_F(RavelinRead, AnUnreadableFileEndsWithStatusOneAndOneLine) {
  testing::touch(folder.path() / "bozuk.png", "not a picture");
  const std::string good = preview("iyi", "100", "200", "300", 4);
  const std::string bad = (folder.path() / "bozuk.png").string();
  const struct {
    std::vector<std::string> args;
    std::string printed;
  } cases[] = {
      {{"loot", good, bad}, "100 200 300\n"},  // the lines before it stay
      {{"loot", (folder.path() / "yok.png").string()}, ""},
      {{"find", good, bad}, ""},
      {{"count", bad, "1", "2", "3", "4"}, ""},
      {{"warning", bad}, ""},
  };
  for (const auto& c : cases) {
    const ProcessResult outcome = run_tool(c.args);
    EXPECT_EQ(outcome.exit_code, 1) << c.args[0];
    EXPECT_EQ(outcome.out, c.printed) << c.args[0];
    // Counting newlines checks that the message is exactly one line.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find("cannot read"), std::string::npos) << outcome.err;
  }
}

// The template is 60 wide against 50 at the same height of 40. The search error has to become a
// message and status 1 instead of ending the program abruptly.
TEST_F(RavelinRead, ATemplateLargerThanTheFrameIsOneLineToo) {
  const std::string small = save("kucuk", testing::pattern({50, 40}, 1));
  const std::string large = save("buyuk", testing::pattern({60, 40}, 2));
  const ProcessResult outcome = run_tool({"find", small, large});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

// In order: no command, an unknown one, no file, a missing height, a coordinate that is no number,
// a width of 0, and a threshold that is no number. The picture itself is readable, so the
// arguments alone cause the refusal, and nothing may reach the standard output.
TEST_F(RavelinRead, AMalformedCommandLineShowsTheUsage) {
  const std::string good = preview("iyi", "100", "200", "300", 4);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"oku", good},
                                             {"loot"},
                                             {"count", good, "1", "2", "3"},
                                             {"count", good, "a", "2", "3", "4"},
                                             {"count", good, "1", "2", "0", "4"},
                                             {"find", good, good, "hızlı"}}) {
    const ProcessResult outcome = run_tool(args);
    // An empty argument list has no first element to name in the message.
    EXPECT_EQ(outcome.exit_code, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(outcome.err.find("usage:"), std::string::npos);
    EXPECT_EQ(outcome.out, "");
  }
}

#ifdef __linux__
// The dynamic loader's trace names each start of a program once; an OpenMP limit other than 1
// makes a text-reading command start itself again with the limit.
TEST_F(RavelinRead, OnlyTheCommandsThatReadTextStartTwice) {
  cv::Mat frame = testing::pattern({400, 300}, 1);
  const std::string frame_file = save("ekran", frame);
  const std::string templ_file = save("parca", frame(cv::Rect(40, 30, 41, 30)).clone());
  // `find` compares pictures and "oku" is no command, so neither needs the OpenMP limit and both
  // start once. `warning` and `count` read text and start a second time.
  const struct {
    std::vector<std::string> args;
    long starts;
  } cases[] = {
      {{"find", frame_file, templ_file}, 1},
      {{"oku"}, 1},
      {{"warning", frame_file}, 2},
      {{"count", frame_file, "100", "100", "50", "40"}, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {RAVELIN_READ_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // `run_tool` takes no environment, so the process is started directly here. The limit of 2
    // triggers the restart, and `LD_DEBUG=files` makes the loader write its trace to the error
    // output, where the starts are counted.
    const ProcessResult outcome = testing::run_process(
        argv, testing::RunOptions().with_env({{"OMP_THREAD_LIMIT", "2"}, {"LD_DEBUG", "files"}}));
    std::size_t starts = 0;
    for (std::size_t at = outcome.err.find("transferring control"); at != std::string::npos;
         at = outcome.err.find("transferring control", at + 1)) {
      ++starts;
    }
    EXPECT_EQ(static_cast<long>(starts), c.starts) << c.args[0];
    // Only -1 is refused, because the cases do not share one status: "oku" is a usage error and
    // ends with 2.
    EXPECT_NE(outcome.exit_code, -1) << c.args[0];
  }
}
#endif

}  // namespace
}  // namespace ravelin

#endif  // RAVELIN_READ_EXE
