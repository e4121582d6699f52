#include "tests/fuzz/promise.h"

namespace ravelin::fuzz {

void broken(const std::string& promise) { throw BrokenPromise(promise); }

std::string shown(std::string_view bytes, std::size_t limit) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 0xf];
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

}  // namespace ravelin::fuzz
