// Every exported picture finds its own button or card, at or above the score the player's
// tools accept for it, on the screens that show it, and on no other screen.
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/template_search/template_search_searcher.h"
#include "devsim/game/template_export.h"
#include "tests/devsim_game/game_fixture.h"

namespace devsim::game::testing {
namespace {

// Renders a set of sample screens at two display sizes and searches every exported template in
// every one of them, expecting a hit exactly where the element is visible. This table gives the
// lowest accepted score per button, and the next one gives the screens that show it; unit cards
// share 0.75 and have their visibility worked out from the battle state instead. A button that is
// cut but absent from either table makes the lookup throw, so both must grow together with the
// cuts. The last tests check that the cuts cover the table and that exporting writes the files or
// throws.
const std::map<std::string, double> THRESHOLDS = {
    {"saldir_ana", 0.75},  {"eslesme_bul", 0.75},   {"saldir_rakip", 0.75},
    {"ileri", 0.65},       {"savasi_bitir", 0.55},  {"teslim_ol", 0.62},
    {"tamam_onay", 0.75},  {"tamam", 0.75},         {"eve_don", 0.75},
    {"duvar_ekle", 0.75},  {"guclendir", 0.75},     {"daha_fazlasini_yukselt", 0.75},
    {"duvar_cikar", 0.75}, {"yukselt_iksir", 0.75}, {"tamam_duvar", 0.75},
};

// The screens on which each button shows (a dialog's veil leaves what is under it visible).
const std::map<std::string, std::set<std::string>> SHOWN_ON = {
    {"saldir_ana", {"home", "popup"}},
    {"guclendir", {"home", "popup"}},
    {"eslesme_bul", {"match_menu"}},
    {"saldir_rakip", {"army"}},
    {"ileri", {"battle_preview"}},
    {"savasi_bitir", {"battle_preview", "battle_star"}},
    {"teslim_ol", {"battle_fighting", "battle_warning", "end_confirm"}},
    {"tamam_onay", {"end_confirm"}},
    {"tamam", {"result"}},
    {"eve_don", {"summary"}},
    {"daha_fazlasini_yukselt", {"wall_selected"}},
    {"duvar_ekle", {"wall_dialog", "wall_dialog_unaffordable"}},
    {"duvar_cikar", {"wall_dialog", "wall_dialog_unaffordable"}},
    {"yukselt_iksir", {"wall_dialog", "wall_dialog_unaffordable"}},
    {"tamam_duvar", {"wall_confirm"}},
};

// A card counts as visible only while a battle exists and its screen is up, either plainly or
// under the end confirmation. A used-up card returns false, so its template must then score below
// the threshold, as must a unit that is not among the battle's cards.
bool card_shown(const ScreenSample& sample, const std::string& unit) {
  if (!sample.state.battle) return false;
  if (sample.state.screen != Screen::battle && sample.state.screen != Screen::end_confirm) {
    return false;
  }
  for (const CardState& c : sample.state.battle->cards) {
    if (c.unit->name == unit) return !c.used_up();
  }
  return false;
}

// Everything derived from one display size; the frames are keyed by sample name, so two samples
// sharing a name would overwrite each other.
struct Rendered {
  std::vector<ScreenSample> samples;
  std::map<std::string, cv::Mat> frames;
  std::vector<TemplateCut> cuts;
};

// Every screen rendered once per display size for the whole program.
const Rendered& rendered(cv::Size size) {
  // References into a std::map survive later insertions, so callers may keep the returned one
  // while another size is added.
  static std::map<std::pair<int, int>, Rendered> cache;
  // cv::Size has no ordering, so a pair of ints serves as the key.
  auto key = std::make_pair(size.width, size.height);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Renderer renderer{Layout(size.width, size.height)};
  Rendered r;
  r.samples = screen_samples(renderer.layout());
  for (const ScreenSample& s : r.samples) r.frames[s.name] = renderer.render(s.state, s.now);
  r.cuts = template_cuts(renderer.layout());
  return cache.emplace(key, std::move(r)).first->second;
}

constexpr int CUTS = 25;  // 15 buttons and 10 unit cards

class TemplateMatchTest : public ::testing::TestWithParam<cv::Size> {};

// Screens outside, templates inside: each frame's spectrum is computed once and every
// template's spectrum is kept for the next frame, so the whole table costs little more than
// one search per pair.
TEST_P(TemplateMatchTest, EachTemplateMatchesOnlyWhereItsElementIsShown) {
  const cv::Size size = GetParam();
  const Rendered& r = rendered(size);
  ASSERT_EQ(static_cast<int>(r.cuts.size()), CUTS);

  struct Loaded {
    // Points into the static cache, which outlives the test.
    const TemplateCut* cut;
    std::string rel;
    cv::Mat image;
    double threshold;
  };
  std::vector<Loaded> templates;
  for (const TemplateCut& cut : r.cuts) {
    const bool is_card = !cut.folder.empty();
    const std::string rel = is_card ? cut.folder + "/" + cut.name : cut.name;
    cv::Mat templ = load_template(size.width, size.height, rel);
    // An empty or wrongly scaled picture stops the test here, before its size is used to work out
    // match centres.
    ASSERT_EQ(templ.size(), cut.rect.size()) << rel;
    templates.push_back({&cut, rel, templ, is_card ? 0.75 : THRESHOLDS.at(cut.name)});
  }

  ravelin::TemplateSearcher searcher({1, static_cast<std::size_t>(CUTS), 1});
  for (const ScreenSample& s : r.samples) {
    const cv::Mat& frame = r.frames.at(s.name);
    for (const Loaded& t : templates) {
      const TemplateCut& cut = *t.cut;
      const bool shown =
          cut.folder.empty() ? SHOWN_ON.at(cut.name).count(s.name) > 0 : card_shown(s, cut.name);
      // The single best score settles both directions: if even the best place is below the
      // threshold, the element is found nowhere on that frame.
      const ravelin::TemplateMatch m = searcher.best_match(frame, t.image);
      if (shown) {
        EXPECT_GE(m.score, t.threshold) << t.rel << " on " << s.name;
        // The position is checked only on the screen the template was cut from; elsewhere the
        // score alone decides.
        if (s.name == cut.screen) {
          // Half the size is rounded down, so a match at x = 100 with a 61-pixel-wide template has
          // its centre at 130, and the comparison allows no pixel of drift.
          const cv::Point centre{m.top_left.x + t.image.cols / 2, m.top_left.y + t.image.rows / 2};
          EXPECT_EQ(centre, centre_of(cut.rect)) << t.rel << " on its own screen";
        }
      } else {
        // Strictly below, because a score equal to the threshold already counts as found in the
        // branch above.
        EXPECT_LT(m.score, t.threshold) << t.rel << " falsely found on " << s.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TemplateMatchTest,
                         ::testing::Values(cv::Size(1600, 900), cv::Size(1280, 720)),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.width) + "x" +
                                  std::to_string(param_info.param.height);
                         });

TEST(TemplateCutsTest, EveryButtonTemplateIsCut) {
  std::set<std::string> buttons;
  for (const TemplateCut& cut : rendered({1280, 720}).cuts) {
    if (cut.folder.empty()) buttons.insert(cut.name);
  }
  // Equal sizes together with the loop below prove that the two name sets are identical; the loop
  // alone would let an extra button through.
  EXPECT_EQ(buttons.size(), THRESHOLDS.size());
  for (const auto& [name, threshold] : THRESHOLDS) EXPECT_TRUE(buttons.count(name)) << name;
}

TEST(TemplateExportTest, WritesEveryButtonAndSomeCardsOfEachKind) {
  auto dir = scratch_dir("export-check");
  export_templates(dir.string(), 1280, 720);
  for (const auto& [name, threshold] : THRESHOLDS) {
    EXPECT_TRUE(std::filesystem::exists(dir / "images_adb" / (name + ".png"))) << name;
  }
  // Buttons lie directly in images_adb, while cards go into a subfolder for their kind; this
  // samples all three kinds, including a name with non-ASCII letters.
  for (const char* rel :
       {"askerler/barbar.png", "askerler/şifacı.png", "kahramanlar/barbar_kral.png",
        "kahramanlar/okcu_kralice.png", "buyuler/yildirim.png"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / "images_adb" / rel)) << rel;
  }
  std::filesystem::remove_all(dir);
}

TEST(TemplateExportTest, UnwritableFolderIsAClearError) {
  auto dir = scratch_dir("export-blocked");
  // The temporary stream closes at the end of this statement, so a regular file already occupies
  // the folder's name when the export starts.
  std::ofstream(dir / "images_adb") << "a file where the folder should be";
  EXPECT_THROW(export_templates(dir.string(), 1600, 900), std::exception);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace devsim::game::testing
