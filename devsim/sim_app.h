#pragma once
// What runs "on" the simulated device: the device layer forwards screen captures, input and
// the app-related shell commands to it. The test pattern is the bare device; the game fills
// the same interface.
#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace devsim {

class SimApp {
 public:
  virtual ~SimApp() = default;
  // The current screen, 8-bit BGR at the device's display size. Called from the device's
  // stream threads; implementations guard their own state.
  virtual cv::Mat frame() = 0;
  virtual void tap(int x, int y) = 0;
  virtual void swipe(int x1, int y1, int x2, int y2, int duration_ms) = 0;
  // The pid of the package's process, when it runs.
  virtual std::optional<int> pid_of(const std::string& package) = 0;
  // "monkey -p PACKAGE -c android.intent.category.LAUNCHER 1".
  virtual void launch(const std::string& package) = 0;
  // A control or scenario command the device layer does not know ("crash-game", "popup", ...).
  // Returns false when the app does not know it either.
  virtual bool control(const std::string& line) = 0;
};

}  // namespace devsim
