/*
 * Keeps the default army as one fixed table and turns a unit's kind into the folder name for its
 * cards. The table is built on the first call and then shared by const reference, so callers may
 * hold on to references into it for the life of the program.
 */
#include "devsim/game/unit_catalog.h"

namespace devsim::game {

// Rows are filled by position, in the field order of UnitInfo. The three colours have the same
// type, so swapping them still compiles and only the card looks wrong. They are BGR: {60, 200,
// 240} is strong in red and green, a yellow.
const std::vector<UnitInfo>& unit_catalog() {
  // Colours kept away from pure red: the battle's warning is read by its red.
  static const std::vector<UnitInfo> units = {
      {"barbar",
       "Barbar",
       UnitKind::troop,
       {60, 200, 240},
       {20, 90, 150},
       {230, 230, 240},
       Emblem::sword,
       40},
      {"okcu",
       "Okçu",
       UnitKind::troop,
       {200, 80, 220},
       {90, 20, 110},
       {120, 255, 160},
       Emblem::bow,
       30},
      {"dev",
       "Dev",
       UnitKind::troop,
       {210, 170, 60},
       {110, 70, 20},
       {60, 200, 255},
       Emblem::fist,
       8},
      {"goblin",
       "Goblin",
       UnitKind::troop,
       {80, 210, 80},
       {20, 100, 30},
       {40, 40, 60},
       Emblem::ear,
       20},
      {"şifacı",
       "Şifacı",
       UnitKind::troop,
       {240, 240, 190},
       {170, 150, 60},
       {60, 170, 250},
       Emblem::cross,
       3},
      {"barbar_kral",
       "Kral",
       UnitKind::hero,
       {40, 160, 230},
       {20, 60, 110},
       {40, 220, 255},
       Emblem::crown,
       1},
      {"okcu_kralice",
       "Kraliçe",
       UnitKind::hero,
       {170, 60, 150},
       {80, 20, 60},
       {230, 200, 255},
       Emblem::tiara,
       1},
      {"buyuk_koruyucu",
       "Koruyucu",
       UnitKind::hero,
       {230, 210, 150},
       {130, 100, 40},
       {80, 240, 250},
       Emblem::staff,
       1},
      {"yildirim",
       "Yıldırım",
       UnitKind::spell,
       {250, 140, 40},
       {120, 40, 10},
       {80, 250, 255},
       Emblem::bolt,
       3},
      {"ofke",
       "Öfke",
       UnitKind::spell,
       {180, 40, 120},
       {70, 10, 50},
       {60, 150, 255},
       Emblem::flame,
       2},
  };
  return units;
}

const char* kind_folder(UnitKind kind) {
  // Without a default label, compilers can warn when a new kind gets no case here.
  switch (kind) {
    case UnitKind::troop:
      return "askerler";
    case UnitKind::hero:
      return "kahramanlar";
    case UnitKind::spell:
      return "buyuler";
  }
  // Reached only by a value outside the named kinds, so the result is never null.
  return "askerler";
}

}  // namespace devsim::game
