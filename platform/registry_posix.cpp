/*
 * Answers every lookup with none, whatever key and value are asked.
 */
#include "platform/registry.h"

namespace ravelin::platform {

std::optional<std::string> machine_registry_text(const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace ravelin::platform
