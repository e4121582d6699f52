/*
 * Counts bytes in use and their peak with atomics, and ties a count to an object's lifetime:
 * MeteredBytes adds on construction and subtracts on destruction, a move handing that duty to the
 * new owner.
 */
#include "bot_engine_adb/template_search/template_search_memory.h"

#include <utility>

namespace ravelin::template_search {

void ByteMeter::add(std::size_t bytes) {
  const std::size_t now = current_.fetch_add(bytes) + bytes;
  std::size_t seen = peak_.load();
  // A failed exchange reloads `seen`, so a higher peak set by another thread ends the loop instead
  // of being overwritten.
  while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
  }
}

void ByteMeter::remove(std::size_t bytes) { current_.fetch_sub(bytes); }

MeteredBytes::MeteredBytes(std::size_t bytes, ByteMeter* meter) : bytes_(bytes), meter_(meter) {
  if (meter_ != nullptr) meter_->add(bytes_);
}

MeteredBytes::MeteredBytes(MeteredBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)), meter_(std::exchange(other.meter_, nullptr)) {}

MeteredBytes& MeteredBytes::operator=(MeteredBytes&& other) noexcept {
  if (this != &other) {
    if (meter_ != nullptr) meter_->remove(bytes_);
    bytes_ = std::exchange(other.bytes_, 0);
    meter_ = std::exchange(other.meter_, nullptr);
  }
  return *this;
}

MeteredBytes::~MeteredBytes() {
  if (meter_ != nullptr) meter_->remove(bytes_);
}

}  // namespace ravelin::template_search
