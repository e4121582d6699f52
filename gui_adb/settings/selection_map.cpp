/*
 * Keeps names with their ticks in insertion order and finds them by linear search. add goes
 * through set_flag, which keeps each name unique, and the free functions work through the class's
 * public methods.
 */
#include "gui_adb/settings/selection_map.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ravelin::settings {

void SelectionMap::add(const std::string& name, bool ticked) {
  if (!set_flag(name, ticked)) entries_.push_back({name, ticked});
}

std::optional<bool> SelectionMap::flag(std::string_view name) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& entry) { return entry.name == name; });
  if (it == entries_.end()) return std::nullopt;
  return it->ticked;
}

bool SelectionMap::set_flag(std::string_view name, bool ticked) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& entry) { return entry.name == name; });
  if (it == entries_.end()) return false;
  it->ticked = ticked;
  return true;
}

void SelectionMap::set_all(bool ticked) {
  for (Entry& entry : entries_) entry.ticked = ticked;
}

std::vector<std::string> selected(const SelectionMap& map) {
  std::vector<std::string> names;
  for (const auto& entry : map.entries()) {
    if (entry.ticked) names.push_back(entry.name);
  }
  return names;
}

void add_all_ticked(SelectionMap& map, const std::vector<std::string>& listing) {
  for (const std::string& name : listing) map.add(name, true);
}

void resync_with_listing(SelectionMap& map, const std::vector<std::string>& listing) {
  // The flags are copied out first because clear() drops them, and the map has to be rebuilt to
  // take the listing's order. With A unticked and B ticked, the listing B, C, A gives B ticked, C
  // ticked, A unticked. An empty listing would empty the map and lose the flags.
  std::unordered_map<std::string, bool> old_flags;
  for (const auto& entry : map.entries()) old_flags.emplace(entry.name, entry.ticked);
  map.clear();
  for (const std::string& name : listing) {
    const auto old = old_flags.find(name);
    map.add(name, old == old_flags.end() ? true : old->second);
  }
}

void apply_stored_selection(SelectionMap& map, const std::vector<std::string>& stored) {
  // As a set, repeated stored names count once and their order does not matter. An empty stored
  // array unticks every name.
  const std::unordered_set<std::string> wanted(stored.begin(), stored.end());
  SelectionMap updated;
  for (const auto& entry : map.entries()) updated.add(entry.name, wanted.contains(entry.name));
  map = std::move(updated);
}

}  // namespace ravelin::settings
