// The selection maps: folder order, flags kept across a new listing, loading stored arrays.
#include "gui_adb/settings/selection_map.h"

#include <gtest/gtest.h>

namespace ravelin::settings {
namespace {

using Names = std::vector<std::string>;

// Names are added in the order written, which is the order entries() and selected() are checked
// against below.
SelectionMap map_of(std::initializer_list<std::pair<const char*, bool>> entries) {
  SelectionMap map;
  for (const auto& [name, ticked] : entries) map.add(name, ticked);
  return map;
}

TEST(SelectionMap, AddingAKnownNameKeepsItsPlace) {
  SelectionMap map = map_of({{"a", true}, {"b", true}});
  // "a" is already entry 0 with a tick. The second add only clears its flag, so the size stays 2
  // and "b" is the one name left selected.
  map.add("a", false);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.entries()[0].name, "a");
  // The star reads the flag itself; without it the check would ask whether the name is known, as
  // the last check of this test does for "missing".
  EXPECT_FALSE(*map.flag("a"));
  EXPECT_EQ(selected(map), Names{"b"});
  EXPECT_FALSE(map.set_flag("missing", true));
  EXPECT_FALSE(map.flag("missing"));
}

TEST(SelectionMap, ResyncTakesTheListingsOrderAndKeepsKnownFlags) {
  SelectionMap map = map_of({{"b", false}, {"gone", true}, {"a", true}});
  // "gone" is dropped, "a" and "b" swap into the listing's order with their flags (true and
  // false), and "new" arrives ticked.
  resync_with_listing(map, {"a", "b", "new"});
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.entries()[0].name, "a");
  EXPECT_EQ(map.entries()[1].name, "b");
  EXPECT_EQ(map.entries()[2].name, "new");
  EXPECT_EQ(selected(map), (Names{"a", "new"}));
}

TEST(SelectionMap, StoredArrayTicksExactlyItsNamesAndIgnoresUnknownOnes) {
  SelectionMap map;
  add_all_ticked(map, {"archer", "barbar", "şövalye"});
  // The stored order puts "şövalye" first, yet the selection comes back in the map's order.
  // "barbar" loses its tick because the array lacks it, and "not_in_folder" adds no entry.
  apply_stored_selection(map, {"şövalye", "not_in_folder", "archer"});
  EXPECT_EQ(selected(map), (Names{"archer", "şövalye"}));
  EXPECT_EQ(map.size(), 3u);

  // An empty array means that nothing is selected: it clears the ticks but keeps the three names.
  apply_stored_selection(map, {});
  EXPECT_TRUE(selected(map).empty());
  EXPECT_EQ(map.size(), 3u);
}

TEST(SelectionMap, SetAllActsOnEveryName) {
  SelectionMap map = map_of({{"a", false}, {"b", true}});
  map.set_all(true);
  EXPECT_EQ(selected(map), (Names{"a", "b"}));
  map.set_all(false);
  EXPECT_TRUE(selected(map).empty());
}

}  // namespace
}  // namespace ravelin::settings
