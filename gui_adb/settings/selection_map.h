#pragma once
// A unit selection: template names in the folder's order, each ticked or not.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::settings {

class SelectionMap {
 public:
  struct Entry {
    std::string name;
    bool ticked = false;
  };

  // A name already present keeps its place and takes the new flag.
  void add(const std::string& name, bool ticked);
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

  std::optional<bool> flag(std::string_view name) const;
  // False when the name is not in the map.
  bool set_flag(std::string_view name, bool ticked);
  void set_all(bool ticked);

 private:
  std::vector<Entry> entries_;
};

// The ticked names, in map order.
std::vector<std::string> selected(const SelectionMap& map);

// Every name of a folder listing added ticked, in order.
void add_all_ticked(SelectionMap& map, const std::vector<std::string>& listing);

// The map brought in line with a non-empty folder listing: the listing's names in its order,
// each with its old flag when the map had it and ticked otherwise.
void resync_with_listing(SelectionMap& map, const std::vector<std::string>& listing);

// Loading a stored selection: every name of the map ticked exactly when the array holds it;
// stored names without a template are ignored.
void apply_stored_selection(SelectionMap& map, const std::vector<std::string>& stored);

}  // namespace ravelin::settings
