#pragma once
// A game on a manual clock with its events in a temporary file, and a player who finds buttons
// with the exported pictures and taps their centres. The player searches with the bot's own
// template search (exact TM_CCOEFF_NORMED scores, checked against OpenCV in its own tests): it
// scores what the bot will score, many times faster than cv::matchTemplate on whole frames.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/template_search/template_search.h"
#include "devsim/event_log.h"
#include "devsim/game/game.h"
#include "devsim/game/template_export.h"

namespace devsim::game::testing {

// The scratch folders a test program made, removed when it ends: each program (one per test
// under ctest) makes its own, and they would pile up in the temporary folder.
struct ScratchDirs {
  std::vector<std::filesystem::path> made;
  ScratchDirs() = default;
  ScratchDirs(const ScratchDirs&) = delete;
  ScratchDirs& operator=(const ScratchDirs&) = delete;
  ~ScratchDirs() {
    std::error_code ignored;
    for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
  }
};

inline std::filesystem::path scratch_dir(const std::string& name) {
  static ScratchDirs dirs;
  auto dir = std::filesystem::temp_directory_path() /
             ("ravelin-game-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  if (std::find(dirs.made.begin(), dirs.made.end(), dir) == dirs.made.end()) {
    dirs.made.push_back(dir);
  }
  return dir;
}

// Templates exported once per display size for the whole test program.
inline const std::filesystem::path& exported_templates(int width, int height) {
  static std::map<std::pair<int, int>, std::filesystem::path> dirs;
  auto key = std::make_pair(width, height);
  auto it = dirs.find(key);
  if (it == dirs.end()) {
    auto dir = scratch_dir("templates-" + std::to_string(width) + "x" + std::to_string(height));
    export_templates(dir.string(), width, height);
    it = dirs.emplace(key, dir / "images_adb").first;
  }
  return it->second;
}

inline cv::Mat load_template(int width, int height, const std::string& relative) {
  cv::Mat t = cv::imread((exported_templates(width, height) / (relative + ".png")).string(),
                         cv::IMREAD_COLOR);
  if (t.empty()) throw std::runtime_error("no template " + relative);
  return t;
}

struct Match {
  double score = -1;
  cv::Point centre;
};

inline Match best_match(const cv::Mat& frame, const cv::Mat& templ) {
  const ravelin::TemplateMatch m = ravelin::best_match(frame, templ);
  return {m.score, {m.top_left.x + templ.cols / 2, m.top_left.y + templ.rows / 2}};
}

class GameFixture {
 public:
  explicit GameFixture(GameOptions options = {}) : options_(options) {
    events_path_ = scratch_dir("events") / ("events-" + std::to_string(counter()++) + ".jsonl");
    std::filesystem::remove(events_path_);
    events_ = std::make_unique<EventLog>(events_path_.string());
    clock_ = std::make_shared<ManualClock>();
    game_ = std::make_unique<Game>(options_, clock_, *events_);
  }

  Game& game() { return *game_; }
  ManualClock& clock() { return *clock_; }
  const GameOptions& options() const { return options_; }
  Screen screen() { return game_->state().screen; }
  cv::Mat frame() { return game_->frame(); }

  // Starts the game and lets its loading screen run out.
  void launch_to_home() {
    game_->launch(GAME_PACKAGE);
    clock_->advance(options_.load_time + 0.1);
    ASSERT_EQ(screen(), Screen::home);
  }

  // Finds a template on the current frame and taps its centre; fails the test when the best
  // score is under `threshold`.
  cv::Point tap_template(const std::string& relative, double threshold = 0.75) {
    cv::Mat f = frame();
    Match m = best_match(f, load_template(options_.width, options_.height, relative));
    EXPECT_GE(m.score, threshold) << relative << " on " << screen_name(screen());
    game_->tap(m.centre.x, m.centre.y);
    return m.centre;
  }
  double score_of(const std::string& relative) {
    return best_match(frame(), load_template(options_.width, options_.height, relative)).score;
  }

  std::vector<nlohmann::json> events() {
    std::vector<nlohmann::json> out;
    std::ifstream in(events_path_);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  std::vector<nlohmann::json> events_of(const std::string& type) {
    std::vector<nlohmann::json> out;
    for (auto& e : events()) {
      if (e["type"] == type) out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> screens_visited() {
    std::vector<std::string> out;
    for (auto& e : events_of("screen")) out.push_back(e["screen"]);
    return out;
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  GameOptions options_;
  std::filesystem::path events_path_;
  std::unique_ptr<EventLog> events_;
  std::shared_ptr<ManualClock> clock_;
  std::unique_ptr<Game> game_;
};

}  // namespace devsim::game::testing
