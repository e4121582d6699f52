#pragma once
// The shared temporary folder and file helpers in the update tests' namespace, and bytes to
// fill files with.
#include <cstddef>
#include <string>

#include "tests/support/temp_folder.h"

namespace ravelin::update::testing {

using ravelin::testing::read_file;
using ravelin::testing::TempFolder;
using ravelin::testing::write_file;

// `size` bytes that do not repeat in any short period (so a moved or lost chunk shows).
std::string varied_bytes(std::size_t size, unsigned seed = 1);

}  // namespace ravelin::update::testing
