// "💾 Kaydet" and "📂 Yükle" on the window: fields to file and back, the error boxes, and files
// that cannot be used.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui_adb/settings/json_document.h"
#include "tests/gui/panel_fixture.h"

namespace ravelin::gui {
namespace {

using testing::drain_events;
using testing::PanelTest;
using Names = std::vector<std::string>;

// Collects the text of every label below the summary frame. An empty selection does not give an
// empty list here, because the frame then holds the placeholder label "(seçili yok)".
std::vector<std::string> chips_of(QFrame* summary) {
  std::vector<std::string> texts;
  for (QLabel* chip : summary->findChildren<QLabel*>()) texts.push_back(chip->text().toStdString());
  return texts;
}

// Two troops, one hero and one spell, so a test can tell a partial selection from a full one and
// one kind of unit from another.
class PanelConfig : public PanelTest {
 protected:
  // Only the templates are laid down here. Each test opens the panel itself, so that it can first
  // write a config file or leave it out.
  void SetUp() override {
    add_template("askerler", "barbar");
    add_template("askerler", "okcu");
    add_template("kahramanlar", "barbar_kral");
    add_template("buyuler", "yildirim");
  }
  // The state of a panel that took nothing from a file. Both troops count as selected, because
  // units start out selected.
  void expect_default_fields() {
    EXPECT_EQ(panel->serial->text(), "127.0.0.1:5555");
    EXPECT_EQ(panel->gold->text(), "1000000");
    EXPECT_EQ(panel->elixir->text(), "1000000");
    EXPECT_EQ(panel->dark->text(), "0");
    EXPECT_EQ(panel->min_time->text(), "30");
    EXPECT_EQ(panel->max_time->text(), "40");
    EXPECT_EQ(panel->repeat->text(), "10");
    EXPECT_FALSE(panel->wall_upgrade_enabled_var->isChecked());
    EXPECT_EQ(panel->wall_upgrade_interval->text(), "10");
    EXPECT_EQ(panel->selected(panel->troop_vars), (Names{"barbar", "okcu"}));
  }
  // Reads the file again at each call, so the result is what is on disk now, and not what the
  // panel holds.
  settings::Json saved_object() { return settings::parse_json_text(read_config()); }
};

TEST_F(PanelConfig, NoFileLeavesTheDefaultsAndLogsNothing) {
  open_panel();
  panel->load_btn->click();
  drain_events();
  expect_default_fields();
  EXPECT_EQ(log_text(), "");
  EXPECT_TRUE(dialogs->errors.empty());
  // Loading must not create the file either.
  EXPECT_FALSE(std::filesystem::exists(config_path()));
}

// Saving normalises some texts and keeps others. The address loses its outer spaces, "1,000,000"
// becomes 1000000 and an empty interval becomes 10. A negative threshold, a minimum of 50 above a
// maximum of 40 and a repeat of 0 pass through unchanged.
TEST_F(PanelConfig, SaveThenLoadBringsBackWhatWasTyped) {
  open_panel();
  panel->serial->setText("  127.0.0.1:5565 ");
  panel->gold->setText("1,000,000");
  panel->elixir->setText("-5");
  panel->dark->setText("250000");
  panel->min_time->setText("50");
  panel->max_time->setText("40");
  panel->repeat->setText("0");
  panel->wall_upgrade_enabled_var->setChecked(true);
  panel->wall_upgrade_interval->setText("");
  panel->troop_vars.set_flag("barbar", false);
  panel->save_btn->click();
  drain_events();
  EXPECT_EQ(log_text(), "✅ Ayarlar kaydedildi!\n");
  EXPECT_TRUE(dialogs->errors.empty());

  const settings::Json saved = saved_object();
  EXPECT_EQ(saved["serial"], "127.0.0.1:5565");
  EXPECT_EQ(saved["thresholds"]["gold"], 1000000);
  EXPECT_EQ(saved["battle_time"]["min"], 50);
  EXPECT_EQ(saved["selected_troops"], settings::Json::array({"okcu"}));
  EXPECT_EQ(saved["wall_upgrade_interval"], 10);

  // The first panel goes before the second is built, so the values below can only come from the
  // file, and the log box holds just the second panel's load line.
  panel.reset();
  open_panel();
  drain_events();
  EXPECT_EQ(panel->serial->text(), "127.0.0.1:5565");
  EXPECT_EQ(panel->gold->text(), "1000000");
  EXPECT_EQ(panel->elixir->text(), "-5");
  EXPECT_EQ(panel->dark->text(), "250000");
  EXPECT_EQ(panel->min_time->text(), "50");
  EXPECT_EQ(panel->max_time->text(), "40");
  EXPECT_EQ(panel->repeat->text(), "0");
  EXPECT_TRUE(panel->wall_upgrade_enabled_var->isChecked());
  EXPECT_EQ(panel->wall_upgrade_interval->text(), "10");
  EXPECT_EQ(panel->selected(panel->troop_vars), Names{"okcu"});
  EXPECT_EQ(chips_of(panel->troop_summary), Names{"okcu"});
  EXPECT_EQ(log_text(), "📂 Ayarlar yüklendi!\n");
}

// An interval of blanks is a bad number, unlike the empty text in the test above, which is saved
// as 10.
TEST_F(PanelConfig, BadNumberShowsTheErrorBoxAndWritesNothing) {
  write_config(R"({"deploy_points": [[1, 2]]})");
  open_panel();
  drain_events();
  panel->wall_upgrade_interval->setText("  ");
  panel->save_btn->click();
  drain_events();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].title, "Hata");
  EXPECT_EQ(dialogs->errors[0].text, "Lütfen tüm sayısal alanlara geçerli bir sayı girin!");
  EXPECT_EQ(read_config(), R"({"deploy_points": [[1, 2]]})");
  // This line comes from opening the panel over the existing file; the refused save adds none.
  EXPECT_EQ(log_text(), "📂 Ayarlar yüklendi!\n");
}

TEST_F(PanelConfig, LoadReplacesTypedFieldsAndRebuildsTheSummaries) {
  open_panel();
  panel->repeat->setText("99");
  panel->serial->setText("typed");
  // Written after the panel was opened, so only the load button can bring it in. It has no
  // "serial" and no hero list, which shows what absent keys do.
  write_config(R"({"repeat": 7, "selected_troops": [], "selected_spells": ["yildirim"]})");
  panel->load_btn->click();
  drain_events();
  EXPECT_EQ(panel->repeat->text(), "7");
  EXPECT_EQ(panel->serial->text(), "typed") << "an absent key leaves its field";
  EXPECT_TRUE(panel->selected(panel->troop_vars).empty());
  EXPECT_EQ(chips_of(panel->troop_summary), Names{"(seçili yok)"});
  // The absent hero list leaves the hero selected, while the empty troop list above clears the
  // troops.
  EXPECT_EQ(chips_of(panel->hero_summary), Names{"barbar_kral"});
  EXPECT_EQ(chips_of(panel->spell_summary), Names{"yildirim"});
  EXPECT_EQ(log_text(), "📂 Ayarlar yüklendi!\n");
}

TEST_F(PanelConfig, StoredNameWithoutTemplateIsIgnoredAndDroppedAtTheNextSave) {
  write_config(R"({"selected_troops": ["okcu", "emekli"]})");
  open_panel();
  EXPECT_EQ(panel->selected(panel->troop_vars), Names{"okcu"});
  // The unknown name gets no entry of its own: the two flags are the two templates.
  EXPECT_EQ(panel->troop_vars.size(), 2u);
  // Called directly and read back without running the event loop, so the file must be written by
  // the time the call returns.
  panel->save_config();
  EXPECT_EQ(saved_object()["selected_troops"], settings::Json::array({"okcu"}));
}

// One file the panel must refuse. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores; problem_part is a piece of the expected message.
struct UnusableFile {
  const char* name;
  const char* bytes;
  const char* problem_part;
};

const UnusableFile UNUSABLE_FILES[] = {
    {"NotJson", "{\"deploy_points\": [[100, 200]],\n \"repeat\": 3", "satır 2"},
    {"TopLevelArray", "[[100, 200]]", "nesnesi"},
    {"WrongOwnedType", R"({"deploy_points": [[100, 200]], "repeat": 3, "serial": 5555})",
     "\"serial\" bir metin olmalı"},
    {"ThresholdsLackAMember", R"({"repeat": 3, "thresholds": {"gold": 1}})",
     "\"thresholds\" içinde \"elixir\" yok"},
};

class PanelWithUnusableFile : public PanelConfig,
                              public ::testing::WithParamInterface<UnusableFile> {};

// The recorded boxes add up over the three steps: one from opening, a second from loading and a
// third from saving.
TEST_P(PanelWithUnusableFile, OpensWithDefaultsSaysWhyAndNeverOverwritesIt) {
  write_config(GetParam().bytes);
  open_panel();
  drain_events();

  // At start-up: one error box naming the file and the problem, the defaults, no log line.
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].title, "Hata");
  EXPECT_NE(dialogs->errors[0].text.find(config_path().string()), std::string::npos)
      << dialogs->errors[0].text;
  EXPECT_NE(dialogs->errors[0].text.find(GetParam().problem_part), std::string::npos)
      << dialogs->errors[0].text;
  expect_default_fields();
  EXPECT_EQ(log_text(), "");

  // "📂 Yükle": the same box, and what the user typed stays.
  panel->repeat->setText("5");
  panel->load_btn->click();
  // Checked without draining events, so the box has to come up during the click.
  ASSERT_EQ(dialogs->errors.size(), 2u);
  EXPECT_EQ(panel->repeat->text(), "5");

  // "💾 Kaydet": refused, the file untouched.
  panel->save_btn->click();
  // Drained first so that a log line posted by the click would be in the box when it is checked
  // for being empty.
  drain_events();
  ASSERT_EQ(dialogs->errors.size(), 3u);
  EXPECT_NE(dialogs->errors[2].text.find(GetParam().problem_part), std::string::npos);
  EXPECT_EQ(read_config(), GetParam().bytes);
  EXPECT_EQ(log_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelWithUnusableFile, ::testing::ValuesIn(UNUSABLE_FILES),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace ravelin::gui
