#pragma once
// Floating-point numbers written the way Python's repr writes them, so files that other tools
// wrote in Python read back and compare unchanged.
#include <string>

namespace ravelin::settings {

// The shortest text that reads back as `value`: fixed notation with at least one decimal
// ("1.0", "0.0001", "-0.0") when the decimal exponent lies in [-4, 16), otherwise scientific
// notation with a signed exponent of at least two digits ("1e+16", "1e-05", "1.5e+300").
// `value` must be finite.
std::string python_float_repr(double value);

}  // namespace ravelin::settings
