/*
 * Makes filler bytes from a seeded std::mt19937, so equal size and seed give equal bytes every
 * run.
 */
#include "tests/update/temp_folder.h"

#include <random>

namespace ravelin::update::testing {

std::string varied_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

}  // namespace ravelin::update::testing
