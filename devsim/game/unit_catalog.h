#pragma once
// The units a player brings to battle: their card names (also the exported card file names),
// what kind they are, how their card looks and how many the default army holds.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace devsim::game {

enum class UnitKind { troop, hero, spell };

enum class Emblem { sword, bow, fist, ear, cross, crown, tiara, staff, bolt, flame };

struct UnitInfo {
  std::string name;   // card name, as the player's tools know it
  std::string label;  // the short caption printed on the card
  UnitKind kind;
  cv::Scalar top;  // card gradient, BGR
  cv::Scalar bottom;
  cv::Scalar emblem_colour;
  Emblem emblem;
  int default_count;  // troops and spells; heroes are always 1
};

// The default army, in card bar order: troops, then heroes, then spells.
const std::vector<UnitInfo>& unit_catalog();
const char* kind_folder(UnitKind kind);  // "askerler", "kahramanlar", "buyuler"

}  // namespace devsim::game
