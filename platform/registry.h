#pragma once
// Reading what installers record in the Windows registry. Off Windows there is no registry:
// every read finds nothing.
#include <optional>
#include <string>

namespace ravelin::platform {

#ifdef _WIN32
inline constexpr bool HAS_REGISTRY = true;
#else
inline constexpr bool HAS_REGISTRY = false;
#endif

// The text value `value` of the key `key` (a path under HKEY_LOCAL_MACHINE, "SOFTWARE\\..."),
// as UTF-8; the 64-bit view first, then the 32-bit one. None when the key or the value is
// absent, empty or not text. Never throws.
std::optional<std::string> machine_registry_text(const std::string& key, const std::string& value);

}  // namespace ravelin::platform
