#pragma once
// The shared temporary folder and file helpers in the updater tests' namespace, and a listing
// of a folder's tree.
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_folder.h"

namespace ravelin_updater::testing {

using ravelin::testing::read_file;
using ravelin::testing::TempFolder;
using ravelin::testing::write_file;

// Every path under root, relative and with "/" separators; folders end with "/".
std::set<std::string> tree_of(const std::filesystem::path& root);

}  // namespace ravelin_updater::testing
