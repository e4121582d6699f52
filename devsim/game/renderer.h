/*
 * Declares the painter that turns a GameState and a time into an image. Callers use render(),
 * which picks one private method per screen; those methods paint onto the image they are given, in
 * layers from back to front. The layout and text painter are shared by all of them, and the
 * background caches live as long as the object.
 */
#pragma once
// Draws the current screen of the game. Deterministic: the same state and time give the same
// pixels, which the exported templates rely on.
#include <map>

#include <opencv2/core.hpp>

#include "devsim/game/game_state.h"
#include "devsim/game/layout.h"
#include "devsim/game/text_painter.h"

namespace devsim::game {

// Rendering fills caches, so render() is not const, and one object should not be used from several
// threads without locking.
class Renderer {
 public:
  explicit Renderer(Layout layout);
  // Gives the layout the frames are drawn with, so a caller can cut a button out of a frame at
  // exactly the drawn rectangle.
  const Layout& layout() const { return layout_; }
  TextPainter& text() { return text_; }

  // now has to be on the same clock as the deadlines in the state, such as loading_until.
  cv::Mat render(const GameState& state, double now);

 private:
  cv::Mat blank() const;
  void village(cv::Mat& img, const GameState& state);
  void resources_bar(cv::Mat& img, const GameState& state);
  void home(cv::Mat& img, const GameState& state);
  void launcher(cv::Mat& img);
  void loading(cv::Mat& img, const GameState& state, double now);
  void match_menu(cv::Mat& img);
  void army(cv::Mat& img, const GameState& state);
  void searching(cv::Mat& img);
  void battle(cv::Mat& img, const GameState& state, double now);
  void battle_hud(cv::Mat& img, const BattleState& battle, double now, const GameState& state);
  void card_bar(cv::Mat& img, const BattleState& battle);
  void end_confirm(cv::Mat& img, const GameState& state, double now);
  void result(cv::Mat& img, const GameState& state);
  void summary(cv::Mat& img, const GameState& state);
  void upgrade_list(cv::Mat& img, const GameState& state);
  void wall_selected(cv::Mat& img, const GameState& state);
  void wall_dialog(cv::Mat& img, const GameState& state, double now);
  void wall_confirm(cv::Mat& img, const GameState& state);
  void popup(cv::Mat& img, const std::string& message);
  void title(cv::Mat& img, const std::string& text, int y);
  const cv::Mat& battlefield(const Opponent& opponent);

  Layout layout_;
  TextPainter text_;
  // Empty until village() first runs; holds only what is the same for each state.
  cv::Mat village_cache_;
  std::map<int, cv::Mat> battlefield_cache_;  // by opponent index
};

}  // namespace devsim::game
