/*
 * Computes the data a deployment runs on: the order of the units, a drop point key for each hero,
 * and pixel positions for spells and troops. The results depend only on the arguments and on
 * constant tables. hero_point_keys expects the list made by deployment_order, since its
 * alternation follows that order, and the keys it hands out name the entries of hero_drop_points.
 */
#include "bot_engine_adb/battle/deploy_plan.h"

#include <algorithm>
#include <array>
#include <utility>

#include "bot_engine_adb/screen/ratio_box.h"

namespace ravelin {
namespace {

// Fractions of width and height, from the top of the arc to its lower end. RIGHT_ARC mirrors it
// index by index (x 0.32 against 0.68), and the last entry is also a hero drop point, so
// reordering would move the heroes.
constexpr std::array<std::pair<double, double>, 6> LEFT_ARC = {
    {{0.32, 0.14}, {0.2, 0.24}, {0.14, 0.38}, {0.14, 0.52}, {0.18, 0.62}, {0.26, 0.7}}};
constexpr std::array<std::pair<double, double>, 6> RIGHT_ARC = {
    {{0.68, 0.14}, {0.8, 0.24}, {0.86, 0.38}, {0.86, 0.52}, {0.82, 0.62}, {0.74, 0.7}}};

cv::Point at_fraction(std::pair<double, double> fraction, int width, int height) {
  return {fraction_to_pixels(fraction.first, width), fraction_to_pixels(fraction.second, height)};
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

const std::map<std::string, std::string>& hero_point_key_table() {
  static const std::map<std::string, std::string> table = {
      {"barbar_kral", "nokta1"},        {"okcu_kralice", "nokta1"},   {"tokmak", "nokta1"},
      {"kraliyet_sampiyonu", "nokta2"}, {"buyuk_koruyucu", "nokta2"}, {"koruyucu", "nokta2"},
  };
  return table;
}

std::vector<std::string> deployment_order(const std::vector<std::string>& troops,
                                          const std::vector<std::string>& heroes,
                                          const std::vector<std::string>& spells) {
  std::vector<std::string> units = troops;
  units.insert(units.end(), spells.begin(), spells.end());
  if (contains(heroes, FIRST_HERO)) units.emplace_back(FIRST_HERO);
  for (const std::string& hero : heroes) {
    if (hero != FIRST_HERO) units.push_back(hero);
  }
  return units;
}

std::map<std::string, std::string> hero_point_keys(const std::vector<std::string>& units,
                                                   const std::vector<std::string>& heroes) {
  std::map<std::string, std::string> keys = hero_point_key_table();
  int unknown_heroes = 0;
  for (const std::string& unit : units) {
    // Heroes the table knows do not advance the alternation. For units a, okcu_kralice, b, all
    // heroes, a gets nokta1, okcu_kralice keeps its table key and b gets nokta2. A repeated name
    // is skipped because its key exists by then.
    if (!contains(heroes, unit) || keys.count(unit) != 0) continue;
    keys[unit] = (unknown_heroes % 2 == 0) ? "nokta1" : "nokta2";
    ++unknown_heroes;
  }
  return keys;
}

const std::vector<cv::Point>& spell_points() {
  static const std::vector<cv::Point> points = {{824, 217},  {945, 290}, {675, 290},  {554, 364},
                                                {1027, 365}, {447, 432}, {1093, 436}, {632, 497},
                                                {977, 523},  {737, 541}, {872, 603}};
  return points;
}

std::vector<cv::Point> default_deploy_points(int width, int height) {
  std::vector<cv::Point> points;
  // Interleaving makes even a few taps reach both sides: at 1600 pixels wide the first two points
  // lie at x of about 512 and 1088.
  for (std::size_t i = 0; i < LEFT_ARC.size(); ++i) {
    points.push_back(at_fraction(LEFT_ARC[i], width, height));
    points.push_back(at_fraction(RIGHT_ARC[i], width, height));
  }
  return points;
}

std::map<std::string, cv::Point> hero_drop_points(int width, int height) {
  return {{"nokta1", at_fraction(LEFT_ARC.back(), width, height)},
          {"nokta2", at_fraction(RIGHT_ARC.back(), width, height)}};
}

}  // namespace ravelin
