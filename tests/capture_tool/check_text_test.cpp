// The check's verdict on the battle screen, whose end button shows one of its two labels at a
// time: the label not shown is no fault, any other template of the screen not found still is.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_tool/needed_list.h"

namespace ravelin::capture {
namespace {

NeededItem button(const char* name) {
  const auto entry = needed_template_named(name);
  EXPECT_TRUE(entry.has_value()) << name;
  // A template without an alternative has a null pointer here, which becomes an empty string.
  return {name, "", entry->threshold, entry->screen,
          entry->shown_instead ? entry->shown_instead : ""};
}

// Builds a report as if the search had already run: 1.0 when found, and 0.34, below the thresholds
// used here, when not.
ItemReport report(const NeededItem& item, bool found) {
  ItemReport r;
  r.item = item;
  r.state = found ? ItemState::found : ItemState::not_on_screen;
  r.path = "images_adb/" + item.name + ".png";
  r.score = found ? 1.0 : 0.34;
  r.template_size = {210, 84};
  return r;
}

bool printed(const CheckText& text, const std::string& start) {
  // Searching backwards from position 0 can only match at the start of the line, so this is a
  // prefix test.
  for (const std::string& line : text.lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

TEST(CheckTextTest, TheEndButtonsOtherLabelIsNoFaultButAnythingElseMissedOnItsScreenIs) {
  // An ordinary card with no alternative label, so nothing can excuse it when it is missed.
  const NeededItem card{"barbar", "askerler", CARD_THRESHOLD, GameScreen::battle, ""};
  // The three flags say what was found. One label found excuses the other. With both labels
  // missing, the card alone is found and the end button is a fault. In the last case savasi_bitir
  // is excused by teslim_ol, but the missing card still makes the verdict false.
  struct Case {
    bool savasi_bitir, teslim_ol, card;
    bool ok;
    const char* line;
  } cases[] = {
      {false, true, true, true, "➖ savasi_bitir: var, bu ekranda yerine teslim_ol görünüyor"},
      {true, false, true, true, "➖ teslim_ol: var, bu ekranda yerine savasi_bitir görünüyor"},
      {false, false, true, false, "❌ savasi_bitir: savaş ekranı açık ama bulunamadı"},
      {false, true, false, false, "❌ askerler/barbar: savaş ekranı açık ama bulunamadı"},
  };
  for (const Case& c : cases) {
    const std::vector<ItemReport> reports = {report(button("savasi_bitir"), c.savasi_bitir),
                                             report(button("teslim_ol"), c.teslim_ol),
                                             report(card, c.card)};
    // The three reports go in together, because a missed label can only be judged by looking at
    // the other label's report.
    const CheckText text = check_text(reports, {1600, 900});
    EXPECT_EQ(text.ok, c.ok) << c.line;
    EXPECT_TRUE(printed(text, c.line)) << c.line << "\n" << ::testing::PrintToString(text.lines);
  }
}

}  // namespace
}  // namespace ravelin::capture
