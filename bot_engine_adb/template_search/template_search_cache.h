#pragma once
// A small most-recently-used list of spectra. Not locked: its owner holds a lock around every
// call.
#include <cstddef>
#include <list>
#include <memory>
#include <utility>

namespace ravelin::template_search {

template <class Entry>
class SpectrumCache {
 public:
  explicit SpectrumCache(std::size_t limit) : limit_(limit) {}

  // The entry that `matches`, now the most recent one.
  template <class Matches>
  std::shared_ptr<const Entry> find(Matches matches) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (matches(**it)) {
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front();
      }
    }
    return nullptr;
  }

  // Somewhere to compute a missing entry. When the cache is full its least recent entry leaves
  // now, and serves as that place unless a running search still holds it.
  std::shared_ptr<Entry> place_for_new_entry() {
    if (limit_ > 0 && entries_.size() >= limit_) {
      std::shared_ptr<Entry> oldest = std::move(entries_.back());
      entries_.pop_back();
      if (oldest.use_count() == 1) return oldest;
    }
    return std::make_shared<Entry>();
  }

  // Every entry, leaving the cache empty.
  std::list<std::shared_ptr<Entry>> take_all() { return std::exchange(entries_, {}); }

  void insert(std::shared_ptr<Entry> entry) {
    if (limit_ == 0) return;
    entries_.push_front(std::move(entry));
    while (entries_.size() > limit_) entries_.pop_back();
  }

 private:
  std::size_t limit_;
  std::list<std::shared_ptr<Entry>> entries_;
};

}  // namespace ravelin::template_search
