// The unit selection lists: summary chips, the popup with its filter and buttons, and how the
// map follows the template folder.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/gui/panel_fixture.h"

namespace ravelin::gui {
namespace {

using testing::drain_events;
using testing::PanelTest;
using Names = std::vector<std::string>;

// Groups chip texts by summary line. Only frames directly under the summary are examined, so a
// frame nested inside a line is never counted as a row. Eight chips wrapped after the sixth come
// back as one vector of six texts and one of two.
std::vector<std::vector<std::string>> chip_rows(QFrame* summary) {
  std::vector<std::vector<std::string>> rows;
  for (QFrame* line : summary->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
    // A child frame without the property yields an invalid QVariant, which does not equal the
    // string, so other frames are passed over rather than counted as empty rows.
    if (line->property("role") != "chip_line") continue;
    rows.emplace_back();
    for (QLabel* chip : line->findChildren<QLabel*>())
      rows.back().push_back(chip->text().toStdString());
  }
  return rows;
}

// Takes labels at any depth and ignores the line breaks, so the placeholder shown for an empty
// selection comes back as an ordinary text. That is why an empty list is compared with one entry
// and not with none.
std::vector<std::string> summary_texts(QFrame* summary) {
  std::vector<std::string> texts;
  for (QLabel* label : summary->findChildren<QLabel*>())
    texts.push_back(label->text().toStdString());
  return texts;
}

class UnitLists : public PanelTest {
 protected:
  // Goes through the real button, so whatever the panel does on opening is part of each test. Use
  // the returned pointer for this opening only: after a close, open_popup() is expected to give
  // null, and the list has to be opened again.
  MultiselectPopup* open_troops() {
    panel->root->findChild<QPushButton*>("choose_askerler")->click();
    drain_events();
    return panel->open_popup();
  }
  // Events are drained after the click because callers check the closing's effects, such as the
  // rebuilt summary, on the next line.
  void close_with_ok(MultiselectPopup* popup) {
    popup->ok_button()->click();
    drain_events();
  }
  // Matches the whole text, case included, and gives null when no box has it. The callers
  // dereference the result directly, so they must ask for a name the popup really lists.
  QCheckBox* box_named(MultiselectPopup* popup, const QString& name) {
    for (QCheckBox* box : popup->check_boxes()) {
      if (box->text() == name) return box;
    }
    return nullptr;
  }
};

// No template is added here, so the popup has nothing to list. It must still open, with a label
// naming the folder in place of the check boxes.
TEST_F(UnitLists, MissingFolderShowsNothingSelected) {
  open_panel();
  EXPECT_EQ(summary_texts(panel->troop_summary), Names{"(seçili yok)"});
  EXPECT_EQ(summary_texts(panel->hero_summary), Names{"(seçili yok)"});
  EXPECT_TRUE(panel->selected(panel->troop_vars).empty());

  MultiselectPopup* popup = open_troops();
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->empty_folder_label(), nullptr);
  EXPECT_EQ(popup->empty_folder_label()->text(), "(images_adb/askerler klasörü boş)");
  EXPECT_TRUE(popup->check_boxes().empty());
}

TEST_F(UnitLists, TenCharacterNamesMakeSixChipsALine) {
  // Each name has 6 + 3 + 1 = 10 characters. The loop must stay below ten names, since a two-digit
  // index would change the length and with it the number of chips that fit.
  for (int i = 0; i < 8; ++i)
    add_template("askerler", "asker_" + std::string(3, 'a') + std::to_string(i));
  open_panel();
  const auto rows = chip_rows(panel->troop_summary);
  // Fatal on purpose, because the next checks index both rows. Eight chips at six a line leave
  // indices 6 and 7 for the second.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 6u);
  EXPECT_EQ(rows[1], (Names{"asker_aaa6", "asker_aaa7"}));
}

TEST_F(UnitLists, PopupLooksAtTheFolderAndShowsItsNames) {
  add_template("askerler", "okcu");
  add_template("askerler", "Barbar");
  open_panel();
  panel->root->show();
  MultiselectPopup* popup = open_troops();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->windowTitle(), "⚔️ Askerler");
  EXPECT_EQ(popup->size(), QSize(380, 540));
  EXPECT_EQ(popup->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(popup->parentWidget(), panel->root.get());
  EXPECT_EQ(popup->findChild<QLabel*>("popup_title")->text(), "⚔️ Askerler");
  EXPECT_EQ(popup->findChild<QLabel*>("popup_folder")->text(), "images_adb/askerler klasöründen");
  EXPECT_EQ(popup->search_entry()->placeholderText(), "🔍 Ara...");
  EXPECT_EQ(popup->search_entry()->size(), QSize(320, 32));
  EXPECT_EQ(popup->select_all_button()->text(), "Tümünü Seç");
  EXPECT_EQ(popup->select_all_button()->size(), QSize(100, 30));
  EXPECT_EQ(popup->select_none_button()->text(), "Hiçbiri");
  EXPECT_EQ(popup->select_none_button()->size(), QSize(90, 30));
  EXPECT_EQ(popup->ok_button()->text(), "✓ Tamam");
  EXPECT_EQ(popup->ok_button()->size(), QSize(110, 32));
  // The names were added in the opposite order, so the list is sorted and does not follow
  // creation. "B" comes before "o" with or without regard to case, so this pair does not settle
  // which comparison is used.
  EXPECT_EQ(popup->shown_names(), (Names{"Barbar", "okcu"}));
  EXPECT_EQ(popup->empty_folder_label(), nullptr);
  close_with_ok(popup);
  EXPECT_EQ(panel->open_popup(), nullptr);
}

// The shown order depends on the filter's history. "b" leaves b1 alone; clearing the query keeps
// b1 in front and appends a1 and c1 behind it. The query "1" then matches all three, so nothing
// moves.
TEST_F(UnitLists, FilterSequenceKeepsStayersAndAppendsReturners) {
  for (const char* name : {"a1", "b1", "c1"}) add_template("askerler", name);
  open_panel();
  MultiselectPopup* popup = open_troops();
  QTest::keyClicks(popup->search_entry(), "b");
  EXPECT_EQ(popup->shown_names(), Names{"b1"});
  popup->search_entry()->clear();
  EXPECT_EQ(popup->shown_names(), (Names{"b1", "a1", "c1"}));
  QTest::keyClicks(popup->search_entry(), "1");
  EXPECT_EQ(popup->shown_names(), (Names{"b1", "a1", "c1"}));
  popup->search_entry()->setText("  zz ");
  EXPECT_TRUE(popup->shown_names().empty());
  // selected() reads the map, so neither the reshuffled view nor a filter that hides everything
  // may change its order or its flags.
  EXPECT_EQ(panel->selected(panel->troop_vars), (Names{"a1", "b1", "c1"})) << "map order unchanged";
}

TEST_F(UnitLists, QueryIgnoresCaseAndBlanksAtItsEnds) {
  add_template("askerler", "barbar_kral");
  add_template("askerler", "okcu");
  open_panel();
  MultiselectPopup* popup = open_troops();
  // The query has to act as "barb" to be found in barbar_kral. Left untrimmed or in capitals it
  // would match neither name.
  popup->search_entry()->setText(" BARB ");
  EXPECT_EQ(popup->shown_names(), Names{"barbar_kral"});
}

TEST_F(UnitLists, TickingChangesTheMapAtOnceAndTheSummaryWhenThePopupCloses) {
  add_template("askerler", "barbar");
  add_template("askerler", "okcu");
  open_panel();
  MultiselectPopup* popup = open_troops();
  // Templates found when the panel opens start out selected, so this first click unticks.
  box_named(popup, "barbar")->click();
  EXPECT_EQ(panel->selected(panel->troop_vars), Names{"okcu"});
  EXPECT_EQ(summary_texts(panel->troop_summary), (Names{"barbar", "okcu"}));
  close_with_ok(popup);
  EXPECT_EQ(summary_texts(panel->troop_summary), Names{"okcu"});

  // A second opening is needed to cover the other way out: closing the window must rebuild the
  // summary just as OK does. Only okcu is still ticked, so this click empties the selection.
  popup = open_troops();
  box_named(popup, "okcu")->click();
  popup->close();  // the window's own close control
  drain_events();
  EXPECT_EQ(summary_texts(panel->troop_summary), Names{"(seçili yok)"});
  EXPECT_EQ(panel->open_popup(), nullptr);
}

TEST_F(UnitLists, SelectAllAndNoneActOnHiddenNamesAndRebuildTheSummaryAtOnce) {
  for (const char* name : {"a1", "b1", "c1"}) add_template("askerler", name);
  open_panel();
  MultiselectPopup* popup = open_troops();
  // Matches none of the three names, so both buttons are pressed while the filtered view is empty.
  popup->search_entry()->setText("nothing matches");
  popup->select_none_button()->click();
  EXPECT_TRUE(panel->selected(panel->troop_vars).empty());
  // Unlike a single tick, the two buttons refresh the summary while the popup is still open.
  EXPECT_EQ(summary_texts(panel->troop_summary), Names{"(seçili yok)"});
  for (QCheckBox* box : popup->check_boxes()) EXPECT_FALSE(box->isChecked());

  popup->select_all_button()->click();
  EXPECT_EQ(panel->selected(panel->troop_vars), (Names{"a1", "b1", "c1"}));
  EXPECT_EQ(summary_texts(panel->troop_summary), (Names{"a1", "b1", "c1"}));
  for (QCheckBox* box : popup->check_boxes()) EXPECT_TRUE(box->isChecked());
}

TEST_F(UnitLists, EmptiedFolderKeepsTheMapAndItsTicks) {
  add_template("askerler", "barbar");
  add_template("askerler", "okcu");
  open_panel();
  // One flag is switched off so that kept ticks can be told from a reset that turns everything on.
  panel->troop_vars.set_flag("okcu", false);
  std::filesystem::remove_all(folder.path() / "images_adb" / "askerler");

  MultiselectPopup* popup = open_troops();
  ASSERT_NE(popup->empty_folder_label(), nullptr);
  QTest::keyClicks(popup->search_entry(), "bar");
  EXPECT_EQ(panel->troop_vars.size(), 2u);
  EXPECT_EQ(panel->selected(panel->troop_vars), Names{"barbar"});
  // The popup shows the empty-folder label, yet the button turns okcu back on, so it works from
  // the map's entries and not from the files.
  popup->select_all_button()->click();
  EXPECT_EQ(panel->selected(panel->troop_vars), (Names{"barbar", "okcu"}));
  close_with_ok(popup);
  EXPECT_EQ(summary_texts(panel->troop_summary), (Names{"barbar", "okcu"}));
}

// Opening the popup merges the folder into the map: barbar's file is gone, so its entry goes; yeni
// is new and comes in ticked; okcu and dev keep the flags they had.
TEST_F(UnitLists, FolderChangesReachTheMapOnlyWhenThePopupOpens) {
  add_template("askerler", "barbar");
  add_template("askerler", "okcu");
  add_template("askerler", "dev");
  open_panel();
  panel->troop_vars.set_flag("okcu", false);
  add_template("askerler", "yeni");
  remove_template("askerler", "barbar");
  EXPECT_EQ(panel->selected(panel->troop_vars), (Names{"barbar", "dev"}));

  MultiselectPopup* popup = open_troops();
  EXPECT_EQ(panel->selected(panel->troop_vars), (Names{"dev", "yeni"}));
  // selected() lists only ticked names, so the size is what shows that okcu is still present,
  // unticked, beside dev and yeni.
  EXPECT_EQ(panel->troop_vars.size(), 3u);
  EXPECT_EQ(popup->shown_names(), (Names{"dev", "okcu", "yeni"}));
  EXPECT_FALSE(box_named(popup, "okcu")->isChecked());
  EXPECT_EQ(summary_texts(panel->troop_summary), (Names{"barbar", "dev", "okcu"}))
      << "the summary shows its last rebuild until the popup closes";
  close_with_ok(popup);
  EXPECT_EQ(summary_texts(panel->troop_summary), (Names{"dev", "yeni"}));
}

TEST_F(UnitLists, EachListWorksOnItsOwnMap) {
  add_template("kahramanlar", "barbar_kral");
  add_template("buyuler", "yildirim");
  open_panel();
  panel->root->findChild<QPushButton*>("choose_kahramanlar")->click();
  drain_events();
  MultiselectPopup* popup = panel->open_popup();
  EXPECT_EQ(popup->windowTitle(), "🦸 Kahramanlar");
  EXPECT_EQ(popup->findChild<QLabel*>("popup_folder")->text(),
            "images_adb/kahramanlar klasöründen");
  // Clears the heroes only. The spell map and its summary are checked afterwards to show that the
  // button did not reach another list.
  popup->select_none_button()->click();
  close_with_ok(popup);
  EXPECT_TRUE(panel->selected(panel->hero_vars).empty());
  EXPECT_EQ(panel->selected(panel->spell_vars), Names{"yildirim"});
  EXPECT_EQ(summary_texts(panel->spell_summary), Names{"yildirim"});

  panel->root->findChild<QPushButton*>("choose_buyuler")->click();
  drain_events();
  EXPECT_EQ(panel->open_popup()->windowTitle(), "🔮 Büyüler");
}

}  // namespace
}  // namespace ravelin::gui
