/*
 * Checks the planning functions behind a deployment: the order in which units go out, which of two
 * drop points each hero uses, and where the points lie in a frame. The hero tests pass the result
 * of deployment_order on to hero_point_keys, because the alternation follows that order.
 */
#include "bot_engine_adb/battle/deploy_plan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ravelin {
namespace {

using Names = std::vector<std::string>;

TEST(DeploymentOrder, TroopsThenSpellsThenTokmakThenTheOtherHeroes) {
  // Tokmak is given second yet leads the heroes; the others keep the order they were given in.
  EXPECT_EQ(deployment_order({"T1", "T2"}, {"H1", "tokmak", "H2"}, {"S1"}),
            (Names{"T1", "T2", "S1", "tokmak", "H1", "H2"}));
  EXPECT_EQ(deployment_order({}, {"H1"}, {}), (Names{"H1"}));
  EXPECT_EQ(deployment_order({}, {}, {}), Names{});
}

TEST(HeroPointKeys, UnknownHeroesAlternateInDeploymentOrder) {
  const Names heroes{"A", "tokmak", "barbar_kral", "B", "C"};
  const Names units = deployment_order({}, heroes, {});
  EXPECT_EQ(units, (Names{"tokmak", "A", "barbar_kral", "B", "C"}));
  // Heroes with a row in the table take no turn in the alternation. If barbar_kral took one, B
  // would fall back to nokta1.
  const auto keys = hero_point_keys(units, heroes);
  EXPECT_EQ(keys.at("tokmak"), "nokta1");
  EXPECT_EQ(keys.at("barbar_kral"), "nokta1");
  EXPECT_EQ(keys.at("A"), "nokta1");
  EXPECT_EQ(keys.at("B"), "nokta2");
  EXPECT_EQ(keys.at("C"), "nokta1");
  // The table's six rows are always there; troops get no key.
  EXPECT_EQ(keys.size(), 6U + 3U);
  EXPECT_EQ(keys.at("kraliyet_sampiyonu"), "nokta2");
  EXPECT_EQ(keys.at("koruyucu"), "nokta2");
}

TEST(HeroPointKeys, ATroopNamedLikeNoHeroGetsNoKey) {
  // The unit list also holds a troop and a spell; only names repeated in the second argument can
  // gain a key.
  const auto keys = hero_point_keys(deployment_order({"dev"}, {"X"}, {"ofke"}), {"X"});
  EXPECT_EQ(keys.count("dev"), 0U);
  EXPECT_EQ(keys.count("ofke"), 0U);
  EXPECT_EQ(keys.at("X"), "nokta1");
}

TEST(DropPoints, DefaultsOfA1600By900Frame) {
  const std::vector<cv::Point> expected = {{512, 126}, {1088, 126}, {320, 216}, {1280, 216},
                                           {224, 342}, {1376, 342}, {224, 468}, {1376, 468},
                                           {288, 558}, {1312, 558}, {416, 630}, {1184, 630}};
  EXPECT_EQ(default_deploy_points(1600, 900), expected);
  // The two hero points coincide with the last pair of the default points.
  const auto heroes = hero_drop_points(1600, 900);
  EXPECT_EQ(heroes.at("nokta1"), cv::Point(416, 630));
  EXPECT_EQ(heroes.at("nokta2"), cv::Point(1184, 630));
  EXPECT_EQ(heroes.size(), 2U);
}

TEST(DropPoints, ScaleWithTheFrameByTruncation) {
  // 0.14 * 1279 = 179.06 and 0.86 * 1279 = 1099.94: both truncate.
  const auto points = default_deploy_points(1279, 719);
  // The y ratio is 342 / 900 = 0.38, and 0.38 * 719 = 273.22. Only the x of points[5] tells
  // truncation from rounding, which would give 1100.
  EXPECT_EQ(points[4], cv::Point(179, 273));
  EXPECT_EQ(points[5], cv::Point(1099, 273));
}

TEST(SpellPoints, ElevenFixedPointsInOrder) {
  // No frame size is passed, so these points do not scale.
  const auto& points = spell_points();
  ASSERT_EQ(points.size(), 11U);
  EXPECT_EQ(points.front(), cv::Point(824, 217));
  EXPECT_EQ(points[4], cv::Point(1027, 365));
  EXPECT_EQ(points.back(), cv::Point(872, 603));
}

}  // namespace
}  // namespace ravelin
