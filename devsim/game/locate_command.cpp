// "locate FRAME.png TEMPLATE.png": where a picture sits on a captured screen, for scripts that
// play the game by hand. Prints "X Y SCORE" (the centre of the best match); exit status 1 when
// the score is under the threshold.
#include <cstdio>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "devsim/options.h"
#include "devsim/subcommands.h"

namespace devsim::game {
namespace {

int run_locate(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  double threshold = 0.75;
  OptionReader reader(args);
  while (!reader.done()) {
    std::string word = reader.next();
    if (word == "--threshold") {
      std::string v = reader.value();
      std::size_t used = 0;
      try {
        threshold = std::stod(v, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != v.size()) throw UsageError("--threshold needs a number");
    } else if (reader.is_option(word)) {
      throw UsageError("unexpected option " + word);
    } else {
      files.push_back(word);
    }
  }
  if (files.size() != 2) throw UsageError("expected FRAME.png TEMPLATE.png");
  cv::Mat frame = cv::imread(files[0], cv::IMREAD_COLOR);
  cv::Mat templ = cv::imread(files[1], cv::IMREAD_COLOR);
  if (frame.empty() || templ.empty()) {
    std::fprintf(stderr, "locate: cannot read %s\n", (frame.empty() ? files[0] : files[1]).c_str());
    return 2;
  }
  if (templ.cols > frame.cols || templ.rows > frame.rows) {
    std::fprintf(stderr, "locate: the picture is larger than the frame\n");
    return 2;
  }
  cv::Mat scores;
  cv::matchTemplate(frame, templ, scores, cv::TM_CCOEFF_NORMED);
  double best = 0;
  cv::Point at;
  cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
  std::printf("%d %d %.3f\n", at.x + templ.cols / 2, at.y + templ.rows / 2, best);
  return best >= threshold ? 0 : 1;
}

const bool registered =
    register_subcommand("locate", "locate FRAME.png TEMPLATE.png [--threshold T]", run_locate);

}  // namespace
}  // namespace devsim::game
