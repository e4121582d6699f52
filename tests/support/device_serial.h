#pragma once
// The serial the fake devices answer to: BlueStacks' usual ADB address.

namespace ravelin::testing {

inline constexpr const char* SERIAL = "127.0.0.1:5555";

}  // namespace ravelin::testing
