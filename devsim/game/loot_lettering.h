#pragma once
// Loot figures as the game letters them: large bold white digits with a dark outline,
// thousands set apart by a comma or a thin space.
#include <string>

#include <opencv2/core.hpp>

#include "devsim/game/game_state.h"
#include "devsim/game/layout.h"
#include "devsim/game/text_painter.h"

namespace devsim::game {

std::string group_thousands(long long value, const std::string& separator);
// Draws the figure inside `box`, starting at the lettering's offset.
void draw_loot_figure(cv::Mat& img, cv::Rect box, long long value, const LootLettering& lettering,
                      TextPainter& text, const Layout& layout);

}  // namespace devsim::game
