#pragma once
// The simulated game as an app of the simulated device: it draws its screens, takes taps and
// swipes, runs as a process that can be launched and can crash, and writes what happens to
// the events log.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "devsim/event_log.h"
#include "devsim/game/game_clock.h"
#include "devsim/game/game_options.h"
#include "devsim/game/game_state.h"
#include "devsim/game/renderer.h"
#include "devsim/game/seeded.h"
#include "devsim/sim_app.h"

namespace devsim::game {

inline constexpr const char* GAME_PACKAGE = "com.supercell.clashofclans";

class Game final : public SimApp {
 public:
  Game(const GameOptions& options, std::shared_ptr<GameClock> clock, EventLog& events);

  cv::Mat frame() override;
  void tap(int x, int y) override;
  void swipe(int x1, int y1, int x2, int y2, int duration_ms) override;
  std::optional<int> pid_of(const std::string& package) override;
  void launch(const std::string& package) override;
  bool control(const std::string& line) override;

  // A copy of the state as it is now (after time-driven changes).
  GameState state();
  const Layout& layout() const { return renderer_.layout(); }

 private:
  using Action = std::function<void()>;
  struct Hit {
    std::string name;
    Action act;
  };

  void tick(double now);
  void start_game(double now);
  void go(Screen screen);
  void emit(const std::string& type, nlohmann::json fields);
  Hit tap_battle(cv::Point p, double now);
  Hit tap_walls(cv::Point p, double now);
  void show_next_opponent(double now);
  void finish_battle(const std::string& reason);
  void crash();
  bool set_amounts(const std::string& args, Resources& target);

  std::mutex mutex_;
  GameOptions options_;
  std::shared_ptr<GameClock> clock_;
  EventLog& events_;
  Renderer renderer_;
  GameState state_;
  SeededRandom drop_chance_;
  std::string end_button_pressed_;
  int next_pid_;
};

}  // namespace devsim::game
