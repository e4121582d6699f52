#pragma once
// The upgrade panel's list: buildings one per row, the wall row somewhere in it, scrolled by
// swipes in screen pixels.
#include <string>
#include <vector>

#include "devsim/game/layout.h"

namespace devsim::game {

struct UpgradeRow {
  std::string name;
  int level;
  long long price;
  bool elixir;  // paid with elixir, else gold
};

// The row index that shows after exactly `swipes` list swipes (of `swipe_px` each): wholly
// hidden one swipe earlier, wholly in view after them.
int wall_row_for_swipes(const Layout& layout, int swipes, int swipe_px = 300);
std::vector<UpgradeRow> upgrade_rows(int wall_row, int wall_level);
int max_list_scroll(const Layout& layout, int rows);
// The row under a screen point of the list view, or -1.
int row_at(const Layout& layout, int scroll, int rows, int y);

}  // namespace devsim::game
