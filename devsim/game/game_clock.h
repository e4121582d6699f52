#pragma once
// Game time. The game reads only this clock, never the client's pauses: production runs on
// real time scaled by --speed, tests move a manual clock by hand.
#include <chrono>
#include <mutex>

namespace devsim::game {

class GameClock {
 public:
  virtual ~GameClock() = default;
  // Game seconds since an arbitrary origin; never goes backwards.
  virtual double now() = 0;
};

class ScaledClock final : public GameClock {
 public:
  explicit ScaledClock(double speed);
  double now() override;

 private:
  double speed_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ManualClock final : public GameClock {
 public:
  double now() override;
  void advance(double seconds);

 private:
  std::mutex mutex_;
  double now_ = 0;
};

}  // namespace devsim::game
