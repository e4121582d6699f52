#pragma once
// The bold faces the loot corpus draws its figures in: Debian's fonts (see scripts/bootstrap).
// One face is held out: nothing in the reader is tuned on it, and the bench reports it apart.
#include <filesystem>
#include <string>
#include <vector>

namespace ravelin::testing {

struct LootFace {
  std::string name;
  std::filesystem::path file;
  bool held_out = false;
};

// Every face, in a fixed order; throws naming the package when a font file is missing.
const std::vector<LootFace>& loot_faces();

}  // namespace ravelin::testing
