// The panel's real message boxes and labels: texts that quote file paths, parser messages and
// unit names are shown as they are, and the buttons speak Turkish.
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "gui_adb/panel/dialogs.h"
#include "gui_adb/update/toolkit_translation.h"
#include "tests/gui/panel_fixture.h"
#include "tests/support/modal_hand.h"

namespace ravelin::gui {
namespace {

using ravelin::testing::ModalHand;
using testing::drain_events;
using Texts = QStringList;

// The texts are installed on the running application, so one call covers the tests after it in the
// same process.
void speak_turkish() {
  // The static runs the installation on the first call only; later calls just check the remembered
  // result.
  static const bool installed =
      install_turkish_toolkit_texts(*QCoreApplication::instance(), std::filesystem::path());
  // A fatal assertion returns from this helper alone, so the calling test still goes on after it.
  ASSERT_TRUE(installed) << "Qt's Turkish translation (qt6-translations-l10n) is missing";
}

TEST(PanelMessageBoxes, ErrorsAndQuestionsShowMarkupLiterallyWithTurkishButtons) {
  speak_turkish();
  const auto dialogs = message_box_dialogs(nullptr);
  const std::string path_error =
      "Ayarlar okunamadı: /home/<b>kalın</b>/config_adb.json: <a href='https://x'>bağlantı</a>";
  const std::string parser_error =
      "[json.exception.parse_error.101] syntax error: unexpected '<h1>Başlık</h1>'";

  for (const std::string& text : {path_error, parser_error}) {
    SCOPED_TRACE(text);
    // A fresh hand per text, armed before the box opens, so that boxes[0] is the box of this
    // round.
    ModalHand hand({QMessageBox::Ok});
    dialogs->show_error("Hata", text);
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_EQ(hand.boxes[0].title, "Hata");
    // With Qt's default AutoText the tags would be taken as rich text and vanish from what is
    // shown.
    EXPECT_EQ(hand.boxes[0].format, Qt::PlainText);
    EXPECT_EQ(hand.boxes[0].shown.toStdString(), text);
    EXPECT_EQ(hand.boxes[0].buttons, Texts{"Tamam"});
  }

  // The first element spells out the pair type so that the second can be a bare brace list.
  for (auto [button, expected] : {std::pair{QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
    ModalHand hand({button});
    EXPECT_EQ(dialogs->ask_yes_no("Soru", path_error), expected);
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_EQ(hand.boxes[0].shown.toStdString(), path_error);
    EXPECT_EQ(hand.boxes[0].buttons, (Texts{"Evet", QString::fromUtf8("Hayır")}));
  }
}

class PanelLabels : public testing::PanelTest {};

TEST_F(PanelLabels, AUnitNameWithMarkupIsAChipOfItsOwnLetters) {
  // The template has to exist: a stored name without one is dropped and would give no chip.
  add_template("askerler", "<b>dev");
  write_config(R"({"selected_troops": ["<b>dev"]})");
  open_panel();
  drain_events();
  std::vector<std::string> chips;
  for (QLabel* chip : panel->troop_summary->findChildren<QLabel*>()) {
    EXPECT_EQ(chip->textFormat(), Qt::PlainText);
    chips.push_back(chip->text().toStdString());
  }
  EXPECT_EQ(chips, std::vector<std::string>{"<b>dev"});
}

}  // namespace
}  // namespace ravelin::gui
