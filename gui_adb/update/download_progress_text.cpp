/*
 * Formats the byte counts and the percentage of a running download as one line of text.
 */
#include "gui_adb/update/download_progress_text.h"

#include <algorithm>

namespace ravelin::update {
namespace {

std::string grouped(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: "1234567" gets dots before indexes 1 and 4, where 6 and 3
    // remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

}  // namespace

int download_percent(std::uint64_t received, std::uint64_t total) {
  // Also keeps a zero total from reaching the division below.
  if (total == 0 || received >= total) return 100;
  // Not 100 before the last byte, whatever the rounding.
  return std::min(99, static_cast<int>(static_cast<long double>(received) * 100 / total));
}

std::string download_progress_text(std::uint64_t received, std::uint64_t total) {
  return "İndirilen: " + grouped(received) + " / " + grouped(total) + " bayt (%" +
         std::to_string(download_percent(received, total)) + ")";
}

}  // namespace ravelin::update
