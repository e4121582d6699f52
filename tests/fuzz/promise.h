#pragma once
// What a fuzz check raises when a parser breaks one of its promises, and the table of checks
// that the fuzz targets and the corpus replay share.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ravelin::fuzz {

class BrokenPromise : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void require(bool kept, const char* promise) {
  if (!kept) throw BrokenPromise(promise);
}

[[noreturn]] void broken(const std::string& promise);

// Bytes as printable ASCII with \xNN escapes, cut after `limit` bytes, for messages.
std::string shown(std::string_view bytes, std::size_t limit = 120);

inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

using Input = std::span<const std::uint8_t>;

// One per parser; each returns normally when every promise held.
void check_host_answer(Input input);
void check_raw_capture(Input input);
void check_touch_listing(Input input);
void check_settings_document(Input input);
void check_version_record(Input input);
void check_minisign(Input input);
void check_entry_name(Input input);

}  // namespace ravelin::fuzz
