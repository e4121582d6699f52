/*
 * Draws a picture from width, height and seed alone, and serves it as the screen of a device with
 * one fake game. The picture is drawn once at construction and copied out per request. The game's
 * process id is separate state under a mutex: launching sets it, the crash command clears it.
 */
#include "devsim/test_pattern_app.h"

#include <algorithm>
#include <stdexcept>

#include "devsim/packages.h"

namespace devsim {
namespace {

// Advances the caller's state, so the order of calls matters: the first result sets the texture,
// the next two the marker's left and top.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr int MARKER_SIZE = 64;
constexpr int GRID_STEP = 100;

void draw_marker(cv::Mat& image, int left, int top) {
  // Clips the marker at the bottom and right edges when the image is smaller than the marker.
  for (int y = 0; y < MARKER_SIZE && top + y < image.rows; ++y) {
    auto* row = image.ptr<cv::Vec3b>(top + y);
    for (int x = 0; x < MARKER_SIZE && left + x < image.cols; ++x) {
      bool white = ((x / 8) + (y / 8)) % 2 == 0;
      cv::Vec3b colour = white ? cv::Vec3b(255, 255, 255) : cv::Vec3b(0, 0, 0);
      // OpenCV stores blue, green, red, so this is red.
      if (x < 16 && y < 16) colour = cv::Vec3b(0, 0, 255);
      row[left + x] = colour;
    }
  }
}

}  // namespace

cv::Mat draw_test_pattern(int width, int height, std::uint64_t seed) {
  cv::Mat image(height, width, CV_8UC3);
  std::uint64_t state = seed;
  const auto texture = static_cast<unsigned>(splitmix(state) & 0xFF);
  const int x_span = std::max(width - 1, 1);
  const int y_span = std::max(height - 1, 1);
  for (int y = 0; y < height; ++y) {
    auto* row = image.ptr<cv::Vec3b>(y);
    for (int x = 0; x < width; ++x) {
      if (x % GRID_STEP == 0 || y % GRID_STEP == 0) {
        row[x] = cv::Vec3b(255, 255, 255);
        continue;
      }
      row[x] = cv::Vec3b(static_cast<uchar>(x * 255 / x_span), static_cast<uchar>(y * 255 / y_span),
                         static_cast<uchar>((static_cast<unsigned>(x ^ y) + texture) & 0xFF));
    }
  }
  // Keeps the marker wholly inside when it fits: width 1280 gives 0 to 1215. At 64 or less the
  // modulus is 1 and the result 0.
  const int left = static_cast<int>(splitmix(state) %
                                    static_cast<std::uint64_t>(std::max(width - MARKER_SIZE, 1)));
  const int top = static_cast<int>(splitmix(state) %
                                   static_cast<std::uint64_t>(std::max(height - MARKER_SIZE, 1)));
  draw_marker(image, left, top);
  return image;
}

TestPatternApp::TestPatternApp(const AppOptions& options)
    : frame_(draw_test_pattern(options.width, options.height, options.seed)),
      next_pid_(1200 + static_cast<int>(options.seed % 1000)) {
  if (!options.settings.empty()) {
    throw std::invalid_argument("the test pattern has no setting \"" +
                                options.settings.begin()->first + "\"");
  }
}

// Copying a cv::Mat shares its pixels; the clone keeps a caller's drawing out of the stored
// picture.
cv::Mat TestPatternApp::frame() { return frame_.clone(); }

std::optional<int> TestPatternApp::pid_of(const std::string& package) {
  std::lock_guard lock(mutex_);
  if (package != CLASH_PACKAGE) return std::nullopt;
  return game_pid_;
}

void TestPatternApp::launch(const std::string& package) {
  std::lock_guard lock(mutex_);
  // Launching a running game keeps its id. With seed 42 the first launch gets 1242, and one after
  // a crash 1243.
  if (package == CLASH_PACKAGE && !game_pid_) game_pid_ = next_pid_++;
}

bool TestPatternApp::control(const std::string& line) {
  if (line != "crash-game") return false;
  std::lock_guard lock(mutex_);
  game_pid_.reset();
  return true;
}

}  // namespace devsim
