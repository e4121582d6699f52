// The window as built: its fixed size, its tabs, and every field, label and button of each tab
// with its text, size and font, in the order the user sees them.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include "tests/gui/panel_fixture.h"

namespace ravelin::gui {
namespace {

using testing::drain_events;
using testing::PanelTest;

// One row of a tab's expected contents. A zero height or point size is not compared either, and
// `bold` is looked at only along with a point size, so {"label", "—"} checks just kind and text.
struct Expected {
  const char* kind;  // "label", "entry", "button", "check", "log"
  QString text;
  int width = 0;  // 0: not fixed by the layout
  int height = 0;
  int point_size = 0;
  bool bold = false;
};

// Sorts a widget into one of the kinds used in the tables. Frames, layout containers and scroll
// bars give nullptr, which is how leaves() skips them. The five classes do not derive from one
// another, so the order of the tests does not matter.
const char* kind_of(QWidget* widget) {
  if (qobject_cast<QPushButton*>(widget)) return "button";
  if (qobject_cast<QCheckBox*>(widget)) return "check";
  if (qobject_cast<QLineEdit*>(widget)) return "entry";
  if (qobject_cast<QPlainTextEdit*>(widget)) return "log";
  if (qobject_cast<QLabel*>(widget)) return "label";
  return nullptr;
}

// Call it only for widgets that kind_of recognises: the last line takes whatever is left to be a
// label and does not check the cast.
QString text_of(QWidget* widget) {
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* box = qobject_cast<QCheckBox*>(widget)) return box->text();
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* log = qobject_cast<QPlainTextEdit*>(widget)) return log->toPlainText();
  // A label's raw text, so markup or line feeds in it are compared as written.
  return qobject_cast<QLabel*>(widget)->text();
}

// The labels, entries, buttons and check boxes under `top`, in the order they were built.
std::vector<QWidget*> leaves(QWidget* top) {
  std::vector<QWidget*> found;
  // The search goes through all levels, so widgets nested in frames and rows are found without
  // naming their containers.
  for (QWidget* widget : top->findChildren<QWidget*>()) {
    if (kind_of(widget) != nullptr) found.push_back(widget);
  }
  return found;
}

// Each widget lies below the previous one, or to its right on the same line.
void expect_reading_order(const std::vector<QWidget*>& widgets, QWidget* top) {
  // Compares neighbours only, starting with the second widget; a list of one has nothing to check.
  for (std::size_t i = 1; i < widgets.size(); ++i) {
    // The widgets have different parents, so both rectangles are mapped to `top` before they are
    // compared.
    const QRect before(widgets[i - 1]->mapTo(top, QPoint(0, 0)), widgets[i - 1]->size());
    const QRect after(widgets[i]->mapTo(top, QPoint(0, 0)), widgets[i]->size());
    // QRect's bottom is the last row inside the rectangle. A widget at 0 with height 32 has bottom
    // 31, so one placed right under it, at 32, counts as below.
    const bool below = after.top() >= before.bottom();
    // Being further right is not enough: the two must also overlap vertically, or a widget higher
    // up on the right would pass.
    const bool right = after.left() >= before.right() && after.top() < before.bottom() &&
                       after.bottom() > before.top();
    EXPECT_TRUE(below || right) << text_of(widgets[i]).toStdString() << " after "
                                << text_of(widgets[i - 1]).toStdString();
  }
}

// Compares a tab with its table row by row, in building order, and then checks that the same order
// holds on the screen.
void expect_tree(QWidget* top, const std::vector<Expected>& expected) {
  const std::vector<QWidget*> found = leaves(top);
  // Stops the helper on a different count, since the loop indexes both lists by the same number.
  // The calling test goes on.
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Expected& e = expected[i];
    // Names the row in the failure message, because the checks below do not say which widget they
    // look at.
    SCOPED_TRACE(e.text.toStdString());
    EXPECT_STREQ(kind_of(found[i]), e.kind);
    EXPECT_EQ(text_of(found[i]), e.text);
    if (e.width > 0) {
      EXPECT_EQ(found[i]->width(), e.width);
    }
    if (e.height > 0) {
      EXPECT_EQ(found[i]->height(), e.height);
    }
    if (e.point_size > 0) {
      EXPECT_EQ(found[i]->font().pointSize(), e.point_size);
      EXPECT_EQ(found[i]->font().bold(), e.bold);
    }
  }
  expect_reading_order(found, top);
}

// Every test here starts with a shown panel, two troops, one spell and no hero, so the empty hero
// list is covered too.
class PanelWindow : public PanelTest {
 protected:
  void SetUp() override {
    add_template("askerler", "barbar");
    add_template("askerler", "okcu");
    add_template("buyuler", "yildirim");
    open_panel();
    // Sizes are compared below, and they are final only once the window has been shown and its
    // events handled.
    panel->root->show();
    drain_events();
  }
  // Makes the page current and lets its layout settle before returning it, so that widths, heights
  // and positions can be read. Valid indexes are 0 to 2.
  QWidget* tab(int index) {
    panel->tabview->setCurrentIndex(index);
    drain_events();
    return panel->tabview->widget(index);
  }
};

TEST_F(PanelWindow, FixedSizeWindowWithTitleHeaderAndThreeTabs) {
  EXPECT_EQ(panel->root->windowTitle(), "Ravelin");
  EXPECT_EQ(panel->root->size(), QSize(720, 840));
  // Minimum and maximum equal to the size are what keep the user from resizing the window.
  EXPECT_EQ(panel->root->minimumSize(), QSize(720, 840));
  EXPECT_EQ(panel->root->maximumSize(), QSize(720, 840));

  // Found by object name, as the panel is not asked for a member here.
  auto* title = panel->root->findChild<QLabel*>("header_title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "🏰  RAVELIN");
  EXPECT_EQ(title->font().pointSize(), 23);
  EXPECT_TRUE(title->font().bold());

  ASSERT_EQ(panel->tabview->count(), 3);
  EXPECT_EQ(panel->tabview->tabText(0), "⚔️  Savaş Ayarları");
  EXPECT_EQ(panel->tabview->tabText(1), "🎯  Birlik Seç");
  EXPECT_EQ(panel->tabview->tabText(2), "📊  Durum");
  EXPECT_EQ(panel->tabview->tabBar()->font().pointSize(), 11);
  EXPECT_TRUE(panel->tabview->tabBar()->font().bold());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panel->tabview->widget(i)->property("role").toString(), "tab_content");
  }
}

TEST_F(PanelWindow, BattleSettingsTab) {
  // The caption labels share a width of 130, which lines up the entries beside them.
  expect_tree(tab(0),
              {
                  {"label", "🔌  Bağlantı", 0, 0, 12, true},
                  {"label", "ADB Adresi:", 130, 0, 11},
                  {"entry", "127.0.0.1:5555", 180, 32, 11},
                  {"label", "💰  Ganimet Eşikleri (herhangi biri geçerse saldırır)", 0, 0, 12, true},
                  {"label", "🪙 Altın:", 130, 0, 11},
                  {"entry", "1000000", 160, 32, 11},
                  {"label", "🧪 İksir:", 130, 0, 11},
                  {"entry", "1000000", 160, 32, 11},
                  {"label", "⚫ Karanlık:", 130, 0, 11},
                  {"entry", "0", 160, 32, 11},
                  {"label", "⚔️  Savaş Süresi ve Tekrar", 0, 0, 12, true},
                  {"label", "Süre (sn):", 0, 0, 11},
                  {"entry", "30", 60, 32, 11},
                  {"label", "—"},
                  {"entry", "40", 60, 32, 11},
                  {"label", "Tekrar sayısı:", 0, 0, 11},
                  {"entry", "10", 60, 32, 11},
                  {"label", "(0 = sonsuz)", 0, 0, 9},
                  {"button", "💾 Kaydet", 110, 34, 11},
                  {"button", "📂 Yükle", 110, 34, 11},
              });
  // The table matched texts by position; these checks tie the panel's members to the same fields.
  EXPECT_EQ(panel->serial->objectName(), "serial");
  EXPECT_EQ(panel->gold->text(), "1000000");
  EXPECT_EQ(panel->elixir->text(), "1000000");
  EXPECT_EQ(panel->dark->text(), "0");
  EXPECT_EQ(panel->min_time->text(), "30");
  EXPECT_EQ(panel->max_time->text(), "40");
  EXPECT_EQ(panel->repeat->text(), "10");
}

TEST_F(PanelWindow, UnitSelectionTab) {
  // Each kind has a caption, a button and then its chips. The troops show two, the spells one, and
  // the heroes, which have no template, show the placeholder. A changed selection would therefore
  // change the number of rows.
  expect_tree(tab(1), {
                          {"label", "🎯  Asker/Kahraman/Büyü Seçimi", 0, 0, 12, true},
                          {"label", "⚔️ Askerler", 0, 0, 11},
                          {"button", "Seç ▾", 80, 28, 9},
                          {"label", "barbar", 0, 0, 9},
                          {"label", "okcu", 0, 0, 9},
                          {"label", "🦸 Kahramanlar", 0, 0, 11},
                          {"button", "Seç ▾", 80, 28, 9},
                          {"label", "(seçili yok)", 0, 0, 9},
                          {"label", "🔮 Büyüler", 0, 0, 11},
                          {"button", "Seç ▾", 80, 28, 9},
                          {"label", "yildirim", 0, 0, 9},
                          {"label", "🧱  Duvar Yükseltme", 0, 0, 12, true},
                          {"check", "Duvar Yükseltme Aktif", 0, 0, 11},
                          {"label", "Kaç savaşta bir:", 0, 0, 11},
                          {"entry", "10", 60, 32, 11},
                          {"button", "🧪 Şimdi Dene", 130, 30, 9},
                          {"label",
                           "Not: yükseltme savaş döngüsüyle aynı thread'de, sırayla çalışır -\n"
                           "saldırı/eşleşme arama ile asla aynı anda tetiklenmez.",
                           0, 0, 9},
                      });
  EXPECT_FALSE(panel->wall_upgrade_enabled_var->isChecked());
}

// The state before a first run: all counters at zero, an empty log, and only the start button of
// the start and stop pair enabled.
TEST_F(PanelWindow, StatusTab) {
  expect_tree(tab(2), {
                          {"label", "📈  Sayaç", 0, 0, 12, true},
                          {"label",
                           "Savaş: 0   |   Süre: 0 dk   |   Ganimet: 0 altın / 0 iksir / 0 "
                           "karanlık",
                           610, 0, 9},
                          {"label", "📜  Durum", 0, 0, 12, true},
                          {"log", "", 0, 0, 9},
                          {"button", "🚀 BAŞLAT", 170, 48, 13, true},
                          {"button", "⏹ DURDUR", 170, 48, 13, true},
                          {"button", "🔁 BlueStacks'i Şimdi Yeniden Başlat", 280, 36, 10, true},
                      });
  EXPECT_TRUE(panel->stats_label->wordWrap());
  // The frame around the log box has the fixed height, which is why the log's own row leaves its
  // size open.
  EXPECT_EQ(panel->root->findChild<QFrame*>("log_frame")->height(), 280);
  EXPECT_TRUE(panel->start_btn->isEnabled());
  EXPECT_FALSE(panel->stop_btn->isEnabled());
  // The box stays editable, since the user may type between the log lines.
  EXPECT_FALSE(panel->status_text->isReadOnly());
  EXPECT_EQ(panel->status_text->wordWrapMode(), QTextOption::WordWrap);
}

TEST_F(PanelWindow, FieldsAndSelectionsStartAtTheirDefaults) {
  // Compared with a default-constructed PanelFields, so the widgets and the settings code cannot
  // drift apart in their defaults.
  const settings::PanelFields fields = panel->current_fields();
  const settings::PanelFields defaults;
  EXPECT_EQ(fields.serial, defaults.serial);
  EXPECT_EQ(fields.gold, defaults.gold);
  EXPECT_EQ(fields.elixir, defaults.elixir);
  EXPECT_EQ(fields.dark, defaults.dark);
  EXPECT_EQ(fields.min_time, defaults.min_time);
  EXPECT_EQ(fields.max_time, defaults.max_time);
  EXPECT_EQ(fields.repeat, defaults.repeat);
  EXPECT_EQ(fields.wall_upgrade_enabled, defaults.wall_upgrade_enabled);
  EXPECT_EQ(fields.wall_upgrade_interval, defaults.wall_upgrade_interval);
  EXPECT_EQ(panel->selected(panel->troop_vars), (std::vector<std::string>{"barbar", "okcu"}));
  // No hero template was written, so there is nothing to hold a flag for.
  EXPECT_TRUE(panel->hero_vars.empty());
  EXPECT_EQ(panel->selected(panel->spell_vars), std::vector<std::string>{"yildirim"});
  // Building the window creates no engine and starts no statistics job.
  EXPECT_EQ(panel->bot.load(), nullptr);
  EXPECT_EQ(panel->stats_job, nullptr);
  EXPECT_EQ(log_text(), "");
}

TEST_F(PanelWindow, ContentScrollsInsideTheTabInsteadOfGrowingTheWindow) {
  // Units start out selected, so each of the 80 heroes adds a chip, far more than the page has
  // room for.
  for (int i = 0; i < 80; ++i) add_template("kahramanlar", "kahraman_" + std::to_string(i));
  // The panel from SetUp was built before these templates existed, so a new one is opened to list
  // them.
  panel.reset();
  open_panel();
  panel->root->show();
  // Called for its effect only: the page must be current and laid out before its scroll range is
  // read.
  tab(1);
  drain_events();
  EXPECT_EQ(panel->root->size(), QSize(720, 840));
  // The page itself is the scroll area, not a widget inside it.
  auto* scroll = qobject_cast<QAbstractScrollArea*>(panel->tabview->widget(1));
  ASSERT_NE(scroll, nullptr);
  // A maximum above zero means the content is taller than the visible part.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace ravelin::gui
