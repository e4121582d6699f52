#pragma once
// The lines given to a log callback, collected from any thread.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::testing {

class LogRecorder {
 public:
  // Appends to this recorder, which must outlive every copy of it.
  std::function<void(std::string_view)> callback() {
    return [this](std::string_view line) { add(line); };
  }
  void add(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::size_t count(const std::string& line) const {
    std::size_t n = 0;
    for (const std::string& l : lines()) n += l == line ? 1U : 0U;
    return n;
  }
  bool has(const std::string& line) const { return count(line) > 0; }
  std::size_t count_starting(const std::string& prefix) const {
    std::size_t n = 0;
    for (const std::string& l : lines()) n += l.starts_with(prefix) ? 1U : 0U;
    return n;
  }
  // The lines from the first one equal to `first` on (empty when it was not logged).
  std::vector<std::string> from(const std::string& first) const {
    const std::vector<std::string> all = lines();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == first) return {all.begin() + static_cast<std::ptrdiff_t>(i), all.end()};
    return {};
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace ravelin::testing
