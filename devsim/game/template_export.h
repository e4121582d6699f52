#pragma once
// Pictures of the game's buttons and unit cards, cut from the screens that show them, for the
// player's template folder.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "devsim/game/game_state.h"
#include "devsim/game/renderer.h"

namespace devsim::game {

struct ScreenSample {
  std::string name;  // e.g. "home", "battle_fighting"
  GameState state;
  double now = 0;
};

struct TemplateCut {
  std::string folder;  // "" for the button folder, else "askerler", "kahramanlar", "buyuler"
  std::string name;    // file name without ".png"
  std::string screen;  // the sample it is cut from
  cv::Rect rect;
};

// One state of every screen the game can show (with the variants of the battle and the wall
// dialog), at the renderer's display size.
std::vector<ScreenSample> screen_samples(const Layout& layout);
// Where each exported picture is cut.
std::vector<TemplateCut> template_cuts(const Layout& layout);

// Writes DIR/images_adb/*.png and its unit folders. Throws std::runtime_error on a failed write.
void export_templates(const std::string& dir, int width, int height);

}  // namespace devsim::game
