#pragma once
// The checks on what the user types for a template: its name becomes a file name, its
// subfolder one of the three card folders.
#include <optional>
#include <string>
#include <string_view>

namespace ravelin::capture {

// Why the name cannot be a template's file name on Linux or Windows, or nothing when it can.
std::optional<std::string> template_name_problem(std::string_view name);

// Why the subfolder is none of "askerler", "kahramanlar", "buyuler", or nothing.
std::optional<std::string> subfolder_problem(std::string_view subfolder);

}  // namespace ravelin::capture
