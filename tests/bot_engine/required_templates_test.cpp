// The needed-templates table: the combined list that the setup check and the capture tool show.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/required_templates.h"

namespace ravelin {
namespace {

TEST(RequiredTemplatesTest, TheCombinedListHasEveryStepsNameOnceInStepOrder) {
  const std::vector<NeededTemplate> all = needed_button_templates();
  std::vector<std::string> names;
  for (const NeededTemplate& entry : all) names.emplace_back(entry.name);
  // The set drops repeats, so equal sizes mean that no name occurs twice.
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());

  // The expected list is built here from the two step tables: the attack cycle's names first, then
  // those wall upgrade names not already in it. A name that both use keeps its attack cycle
  // position.
  std::vector<std::string> expected(ATTACK_CYCLE_TEMPLATES.begin(), ATTACK_CYCLE_TEMPLATES.end());
  for (const char* name : WALL_UPGRADE_TEMPLATES)
    if (std::find(expected.begin(), expected.end(), name) == expected.end())
      expected.emplace_back(name);
  // Comparing vectors checks the order as well, which the set above cannot.
  EXPECT_EQ(names, expected);
}

TEST(RequiredTemplatesTest, LookupGivesTheThresholdAndScreenTheStepsUse) {
  struct Case {
    const char* name;
    double threshold;
    GameScreen screen;
  };
  // The thresholds run from 0.55 to 0.75, so a lookup that gave one common value would fail.
  const Case cases[] = {
      {"saldir_ana", 0.75, GameScreen::home},     {"ileri", 0.65, GameScreen::opponent_preview},
      {"savasi_bitir", 0.55, GameScreen::battle}, {"teslim_ol", 0.62, GameScreen::battle},
      {"guclendir", 0.75, GameScreen::home},      {"tamam_duvar", 0.75, GameScreen::wall_confirm}};
  for (const Case& c : cases) {
    const auto entry = needed_template_named(c.name);
    // Ends the test here on a missing name, since the lines below dereference the entry.
    ASSERT_TRUE(entry.has_value()) << c.name;
    EXPECT_DOUBLE_EQ(entry->threshold, c.threshold) << c.name;
    EXPECT_EQ(entry->screen, c.screen) << c.name;
  }
  // Names outside the table, the empty one included, give an empty optional.
  EXPECT_FALSE(needed_template_named("barbar").has_value());
  EXPECT_FALSE(needed_template_named("").has_value());
}

}  // namespace
}  // namespace ravelin
