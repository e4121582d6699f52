#pragma once
// The bare device: a fixed picture that depends only on size and seed, so a capture can be
// compared byte for byte with a frame drawn elsewhere, and a fake game package that has a
// process only after it was launched.
#include <cstdint>
#include <mutex>
#include <optional>

#include "devsim/app_factory.h"

namespace devsim {

// Gradients in blue and green, a seeded red texture, a white grid every 100 px, and a 64x64
// checkerboard marker with a red corner at a seeded place.
cv::Mat draw_test_pattern(int width, int height, std::uint64_t seed);

class TestPatternApp final : public SimApp {
 public:
  explicit TestPatternApp(const AppOptions& options);

  cv::Mat frame() override;
  void tap(int, int) override {}
  void swipe(int, int, int, int, int) override {}
  std::optional<int> pid_of(const std::string& package) override;
  void launch(const std::string& package) override;
  // Knows "crash-game": the fake game's process ends.
  bool control(const std::string& line) override;

 private:
  const cv::Mat frame_;
  std::mutex mutex_;
  std::optional<int> game_pid_;
  int next_pid_;
};

}  // namespace devsim
