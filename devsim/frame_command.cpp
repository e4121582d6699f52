/*
 * Parses an output path, a size and a seed, draws the matching test pattern and saves it as an
 * image. Wrong arguments throw UsageError, while a failed write returns 1.
 */
#include "devsim/frame_command.h"

#include <cstdio>

#include <opencv2/imgcodecs.hpp>

#include "devsim/options.h"
#include "devsim/test_pattern_app.h"

namespace devsim {

int run_frame_command(const std::vector<std::string>& args) {
  std::string out_path;
  ScreenSize size;
  std::uint64_t seed = 0;
  OptionReader reader(args);
  while (!reader.done()) {
    const std::string name = reader.next();
    if (name == "--size") {
      size = parse_screen_size(reader.value());
    } else if (name == "--seed") {
      seed = parse_seed(reader.value());
    } else if (reader.is_option(name) || !out_path.empty()) {
      throw UsageError("unexpected argument \"" + name + "\"");
    } else {
      out_path = name;
    }
  }
  if (out_path.empty()) throw UsageError("frame needs an output file");
  const cv::Mat frame = draw_test_pattern(size.width, size.height, seed);
  bool written = false;
  try {
    written = cv::imwrite(out_path, frame);
  } catch (const cv::Exception&) {
    written = false;
  }
  if (!written) {
    std::fprintf(stderr, "ravelin-devsim frame: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace devsim
