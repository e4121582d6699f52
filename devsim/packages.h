#pragma once

namespace devsim {

// The package the device pretends to have installed.
inline constexpr const char* CLASH_PACKAGE = "com.supercell.clashofclans";

}  // namespace devsim
