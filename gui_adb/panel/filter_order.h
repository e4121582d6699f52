#pragma once
// The order of a popup's check boxes while the search text changes.
#include <cstddef>
#include <vector>

namespace ravelin::gui {

// `shown` is the list positions of the boxes shown now, in their on-screen order; `matches`
// says for every position whether it matches the new query. Boxes still shown keep their
// order; boxes that come back follow them in list order.
std::vector<std::size_t> next_shown_order(const std::vector<std::size_t>& shown,
                                          const std::vector<bool>& matches);

}  // namespace ravelin::gui
