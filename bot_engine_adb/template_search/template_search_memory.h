#pragma once
// Counting the memory that a searcher's caches and buffers hold.
#include <atomic>
#include <cstddef>

namespace ravelin::template_search {

// The bytes held now, and the most ever held at once.
class ByteMeter {
 public:
  void add(std::size_t bytes);
  void remove(std::size_t bytes);
  std::size_t current() const { return current_.load(); }
  std::size_t peak() const { return peak_.load(); }

 private:
  std::atomic<std::size_t> current_{0};
  std::atomic<std::size_t> peak_{0};
};

// Counts `bytes` on a meter for as long as it lives.
class MeteredBytes {
 public:
  MeteredBytes() = default;
  MeteredBytes(std::size_t bytes, ByteMeter* meter);
  MeteredBytes(MeteredBytes&& other) noexcept;
  MeteredBytes& operator=(MeteredBytes&& other) noexcept;
  MeteredBytes(const MeteredBytes&) = delete;
  MeteredBytes& operator=(const MeteredBytes&) = delete;
  ~MeteredBytes();

 private:
  std::size_t bytes_ = 0;
  ByteMeter* meter_ = nullptr;
};

}  // namespace ravelin::template_search
