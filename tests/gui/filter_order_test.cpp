// The popup's boxes while the query changes: the ones that stay keep their places, the ones
// that come back go to the end.
#include "gui_adb/panel/filter_order.h"

#include <gtest/gtest.h>

namespace ravelin::gui {
namespace {

using Order = std::vector<std::size_t>;

TEST(FilterOrder, TypingThenClearingPutsTheReturningBoxesLast) {
  // a1, b1, c1: typing "b" leaves b1; clearing shows b1, a1, c1.
  Order shown{0, 1, 2};
  shown = next_shown_order(shown, {false, true, false});
  EXPECT_EQ(shown, Order{1});
  shown = next_shown_order(shown, {true, true, true});
  EXPECT_EQ(shown, (Order{1, 0, 2}));
  // Narrowing only hides: the rest keep their order.
  shown = next_shown_order(shown, {false, true, true});
  EXPECT_EQ(shown, (Order{1, 2}));
}

TEST(FilterOrder, BoxesThatComeBackTogetherFollowInListOrder) {
  const Order shown = next_shown_order({3}, {true, false, true, true, true});
  EXPECT_EQ(shown, (Order{3, 0, 2, 4}));
}

TEST(FilterOrder, NoMatchHidesEverything) {
  EXPECT_TRUE(next_shown_order({0, 1}, {false, false}).empty());
  EXPECT_EQ(next_shown_order({}, {true, true}), (Order{0, 1}));
}

}  // namespace
}  // namespace ravelin::gui
