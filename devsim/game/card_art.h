#pragma once
// Unit cards of the battle's card bar. The card face is identical whatever its count, so a
// picture of it finds it again; a used-up card is drawn grey and hatched.
#include <opencv2/core.hpp>

#include "devsim/game/layout.h"
#include "devsim/game/text_painter.h"
#include "devsim/game/unit_catalog.h"

namespace devsim::game {

struct CardLook {
  int count = 0;               // shown under troop and spell cards
  bool selected = false;       // yellow frame around the card
  bool used_up = false;        // grey face
  bool ability_ready = false;  // a deployed hero whose ability waits: cyan frame
};

void draw_card(cv::Mat& img, cv::Rect card, cv::Rect count_band, const UnitInfo& unit,
               const CardLook& look, TextPainter& text, const Layout& layout);

}  // namespace devsim::game
