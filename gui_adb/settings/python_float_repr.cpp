/*
 * Formats a double as Python's repr does: it takes sign, digits and exponent from std::to_chars,
 * then chooses scientific or fixed layout by the exponent.
 */
#include "gui_adb/settings/python_float_repr.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace ravelin::settings {

std::string python_float_repr(double value) {
  // to_chars without a precision gives the shortest round-trip digits; only the layout of
  // those digits differs from Python, so take them apart and lay them out again.
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) throw std::runtime_error("python_float_repr: to_chars failed");
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));

  std::string out;
  // Looking at the text instead of comparing with zero keeps the sign of -0.0.
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e_pos = text.find('e');
  const std::string_view mantissa = text.substr(0, e_pos);
  // The copy gives atoi the terminating null that a view lacks; atoi accepts the leading sign, so
  // "+03" gives 3.
  const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());

  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }

  if (exponent < -4 || exponent >= 16) {
    out += digits.front();
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }

  // 0.00015 arrives as digits "15" with exponent -4: three zeros follow the point, then the
  // digits.
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // 1500 has digits "15" and exponent 3, so four integer digits are needed and two zeros are
  // added: "1500.0". 123.45 has exponent 2 and is split after its third digit.
  const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= integer_digits) {
    out += digits;
    out.append(integer_digits - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, integer_digits);
    out += '.';
    out += digits.substr(integer_digits);
  }
  return out;
}

}  // namespace ravelin::settings
