#pragma once
// The deployment plan the engine builds once at construction: the order of the units, the hero
// drop point keys, the spell points and the troop drop points.
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin {

inline constexpr int MAX_CLICKS_PER_UNIT = 45;
inline constexpr int EXTRA_BATCH = 3;
inline constexpr int CHECK_EVERY = 3;

// The hero that opens the hero line-up: placed before every other hero.
inline constexpr const char* FIRST_HERO = "tokmak";

// Hero template name -> drop point key.
const std::map<std::string, std::string>& hero_point_key_table();

// Troops in their order, then spells, then "tokmak" when among the heroes, then the other
// heroes in their order.
std::vector<std::string> deployment_order(const std::vector<std::string>& troops,
                                          const std::vector<std::string>& heroes,
                                          const std::vector<std::string>& spells);

// The table, plus a key for every hero it lacks: "nokta1", "nokta2", "nokta1", ... in the order
// the heroes are deployed.
std::map<std::string, std::string> hero_point_keys(const std::vector<std::string>& units,
                                                   const std::vector<std::string>& heroes);

// The 11 fixed spell points (absolute, for every frame size).
const std::vector<cv::Point>& spell_points();

// The twelve default drop points for a frame size: the left and right arcs interleaved.
std::vector<cv::Point> default_deploy_points(int width, int height);

// "nokta1" and "nokta2": the lower ends of the two default arcs.
std::map<std::string, cv::Point> hero_drop_points(int width, int height);

}  // namespace ravelin
