/*
 * Works in two passes over positions: the first keeps and marks what was on screen, the second
 * adds the matches left unmarked.
 */
#include "gui_adb/panel/filter_order.h"

namespace ravelin::gui {

std::vector<std::size_t> next_shown_order(const std::vector<std::size_t>& shown,
                                          const std::vector<bool>& matches) {
  std::vector<bool> was_shown(matches.size(), false);
  std::vector<std::size_t> order;
  for (std::size_t position : shown) {
    was_shown[position] = true;
    if (matches[position]) order.push_back(position);
  }
  // With shown {2, 0} and positions 0 to 2 all matching, the result is {2, 0, 1}.
  for (std::size_t position = 0; position < matches.size(); ++position) {
    if (matches[position] && !was_shown[position]) order.push_back(position);
  }
  return order;
}

}  // namespace ravelin::gui
