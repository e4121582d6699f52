/*
 * Builds the upgrade list with the wall row placed among fixed buildings, and converts between
 * swipes, scroll offsets and row indexes. All the geometry rests on the layout's row height and
 * list view, in pixels, with scroll 0 showing row 0 at the top.
 */
#include "devsim/game/upgrade_list.h"

#include <algorithm>

namespace devsim::game {

namespace {

const std::vector<UpgradeRow>& buildings() {
  static const std::vector<UpgradeRow> rows = {
      {"Altın Madeni", 12, 180'000, true},
      {"İksir Toplayıcı", 12, 175'000, false},
      {"Altın Deposu", 11, 900'000, true},
      {"İksir Deposu", 11, 880'000, false},
      {"Kışla", 13, 1'200'000, true},
      {"Ordu Kampı", 9, 1'800'000, true},
      {"Laboratuvar", 9, 2'400'000, true},
      {"Top", 15, 1'100'000, false},
      {"Okçu Kulesi", 14, 1'300'000, false},
      {"Havan", 10, 1'500'000, false},
      {"Hava Savunması", 9, 1'700'000, false},
      {"Büyücü Kulesi", 10, 2'100'000, false},
      {"Gizli Tesla", 9, 2'600'000, false},
      {"Bomba Kulesi", 6, 2'300'000, false},
      {"Klan Kalesi", 7, 3'100'000, false},
      {"Kahraman Kürsüsü", 4, 1'000'000, true},
      {"Büyü Fabrikası", 6, 1'900'000, true},
      {"İnşaatçı Kulübesi", 3, 800'000, false},
      {"Hava Bombası", 8, 700'000, false},
      {"Dev Bombası", 6, 650'000, false},
      {"Tuzak Kapısı", 5, 400'000, false},
      {"Kara İksir Sondajı", 7, 1'400'000, true},
      {"Kara İksir Deposu", 7, 2'000'000, true},
      {"Tahta Kule", 4, 900'000, false},
      {"Kuşatma Atölyesi", 3, 2'800'000, true},
  };
  return rows;
}

}  // namespace

int wall_row_for_swipes(const Layout& layout, int swipes, int swipe_px) {
  if (swipes <= 0) return 2;
  // The first row wholly below the fold one swipe earlier: not even its top shows before.
  int shown_before = (swipes - 1) * swipe_px + layout.list_view.height;
  // Rounds up to the first row that starts at or below the old fold. With 100 px rows, a 450 px
  // view and two 300 px swipes, 750 px were shown before, giving row 8, which starts at 800;
  // rounding down would give row 7, already partly visible.
  return (shown_before + layout.row_height - 1) / layout.row_height;
}

std::vector<UpgradeRow> upgrade_rows(int wall_row, int wall_level) {
  std::vector<UpgradeRow> rows = buildings();
  // An index equal to the size is allowed and puts the wall last; insert needs a position inside
  // this range.
  wall_row = std::clamp(wall_row, 0, static_cast<int>(rows.size()));
  rows.insert(rows.begin() + wall_row, UpgradeRow{"Duvar", wall_level, 50'000, false});
  return rows;
}

int max_list_scroll(const Layout& layout, int rows) {
  return std::max(0, rows * layout.row_height - layout.list_view.height);
}

int row_at(const Layout& layout, int scroll, int rows, int y) {
  // Tested before the division, since with a scrolled list a point above the view would otherwise
  // hit a hidden row.
  if (y < layout.list_view.y || y >= layout.list_view.y + layout.list_view.height) return -1;
  // With the view at y 200, scroll 250 and 100 px rows, y 260 gives 310 / 100, row 3.
  int index = (y - layout.list_view.y + scroll) / layout.row_height;
  return index < rows ? index : -1;
}

}  // namespace devsim::game
