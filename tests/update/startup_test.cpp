// The start-up sequence and the update check's Qt dialogs (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextDocument>

#include "gui_adb/update/qt_update_dialogs.h"
#include "gui_adb/update/startup.h"
#include "gui_adb/update/toolkit_translation.h"
#include "platform/process.h"
#include "tests/support/modal_hand.h"
#include "tests/update/qt_app.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

// All three callbacks append to one list, so the final comparison checks their order as well as
// the calls. The false returned by the check is what lets run_startup go on to the panel.
TEST(Startup, WithoutAnUpdateTheDarkAppearanceComesFirstAndThePanelRuns) {
  Steps steps;
  const int status = run_startup({
      .apply_dark_appearance = [&] { steps.push_back("dark"); },
      .check_for_update =
          [&](const fs::path& folder) {
            steps.push_back("check in " + folder.string());
            return false;
          },
      .run_panel = [&](const fs::path& folder) { steps.push_back("panel in " + folder.string()); },
  });
  EXPECT_EQ(status, 0);
  // Both callbacks must have been handed this same folder, the one the platform layer reports for
  // the running program.
  const std::string folder = platform::program_folder().string();
  EXPECT_EQ(steps, (Steps{"dark", "check in " + folder, "panel in " + folder}));
}

// True from the check means the updater has taken over: run_panel is skipped, yet the status is 0,
// just as after a run with the panel.
TEST(Startup, AfterTheHandOverNoPanelIsBuilt) {
  bool panel = false;
  EXPECT_EQ(run_startup({.apply_dark_appearance = [] {},
                         .check_for_update = [](const fs::path&) { return true; },
                         .run_panel = [&](const fs::path&) { panel = true; }}),
            0);
  EXPECT_FALSE(panel);
}

using ravelin::testing::ModalHand;
using testing::qt_app;
using Texts = QStringList;

// The toolkit's Turkish texts, installed once for every test that reads a button.
void speak_turkish() {
  // A static local runs its initialiser on the first call only. Later calls test the stored result
  // again, so every test that calls this reports a missing translation itself.
  static const bool installed =
      gui::install_turkish_toolkit_texts(qt_app(), platform::program_folder());
  ASSERT_TRUE(installed) << "Qt's Turkish translation (qt6-translations-l10n) is missing";
}

TEST(QtUpdateDialogs, TheQuestionIsATurkishYesNoBoxOwnedByAHiddenMainWindow) {
  speak_turkish();
  QtUpdateDialogs dialogs;
  ASSERT_NE(qobject_cast<QMainWindow*>(dialogs.owner()), nullptr);
  const std::string text = update_question_text("1.2.0");
  // Only the first element names its type; the braced second one is converted to the same pair.
  for (auto [button, expected] : {std::pair{QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
    // The hand must exist before the question is asked, because ask_yes_no returns only once its
    // modal box is answered. A new hand per turn also starts with no boxes, hence exactly one each
    // time.
    ModalHand hand({button});
    EXPECT_EQ(dialogs.ask_yes_no(QUESTION_TITLE, text), expected);
    ASSERT_EQ(hand.boxes.size(), 1u);
    const auto& seen = hand.boxes[0];
    EXPECT_EQ(seen.title, QString::fromUtf8("Güncelleme Mevcut"));
    EXPECT_EQ(seen.text,
              QString::fromUtf8(
                  "Yeni bir sürüm mevcut (1.2.0).\nŞimdi indirip otomatik güncellensin mi?"));
    EXPECT_EQ(seen.buttons, (Texts{"Evet", QString::fromUtf8("Hayır")}));
    EXPECT_EQ(seen.parent, dialogs.owner());
    // SeenBox starts with parent_visible true, so false here has to come from looking at the real
    // parent.
    EXPECT_FALSE(seen.parent_visible);
  }
}

TEST(QtUpdateDialogs, TheErrorIsATurkishBoxOwnedByTheHiddenWindow) {
  speak_turkish();
  QtUpdateDialogs dialogs;
  ModalHand hand({QMessageBox::Ok});
  dialogs.show_error(ERROR_TITLE, download_error_text("HTTP 404 Not Found for url: https://x/y"));
  ASSERT_EQ(hand.boxes.size(), 1u);
  const auto& seen = hand.boxes[0];
  EXPECT_EQ(seen.title, QString::fromUtf8("Güncelleme Hatası"));
  EXPECT_EQ(seen.text,
            QString::fromUtf8("İndirme başarısız: HTTP 404 Not Found for url: https://x/y"));
  EXPECT_EQ(seen.buttons, Texts{"Tamam"});
  EXPECT_EQ(seen.parent, dialogs.owner());
  EXPECT_FALSE(seen.parent_visible);
}

// What the server sends is no signed text: a tag in it must show as a tag.
TEST(QtUpdateDialogs, MarkupFromTheServerIsShownLiterally) {
  qt_app();
  QtUpdateDialogs dialogs;
  const std::string link = "Not <a href='https://evil.example/phish'>Found</a>";
  const std::string heading = "https://127.0.0.1/<h1>Big</h1>.zip";
  // The flag picks the box: true asks the question, false shows the error. The tag sits in the
  // version, then in the reason phrase, then in the URL.
  const std::pair<bool, std::string> cases[] = {
      {true, update_question_text("<b>2.0</b>")},
      {false, download_error_text("HTTP 404 " + link + " for url: https://127.0.0.1/a.zip")},
      {false, download_error_text("HTTP 404 Not Found for url: " + heading)},
  };
  for (const auto& [question, text] : cases) {
    SCOPED_TRACE(text);
    const QString given = QString::fromStdString(text);
    ASSERT_TRUE(Qt::mightBeRichText(given));  // so the toolkit's guess would take it as markup
    // The answer has to be a button the box offers: the question has Yes and No, the error only
    // OK.
    ModalHand hand({question ? QMessageBox::No : QMessageBox::Ok});
    if (question)
      dialogs.ask_yes_no(QUESTION_TITLE, text);
    else
      dialogs.show_error(ERROR_TITLE, text);
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_EQ(hand.boxes[0].format, Qt::PlainText);
    EXPECT_EQ(hand.boxes[0].shown.toStdString(), text);
  }
}

TEST(QtUpdateDialogs, TheProgressWindowShowsBytesAndPercentAndHonoursCancel) {
  qt_app();
  QtUpdateDialogs dialogs;
  auto progress = dialogs.show_progress(2'000'000);
  // show_progress hands back only the DownloadProgress interface, so the real window is looked up
  // among the owner's children.
  auto* window = dialogs.owner()->findChild<QProgressDialog*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());  // at once, not after the toolkit's usual delay
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Güncelleme İndiriliyor"));
  auto* label = window->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QString::fromUtf8("İndirilen: 0 / 2.000.000 bayt (%0)"));
  auto* cancel = window->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QString::fromUtf8("İptal"));

  EXPECT_TRUE(progress->update(2'000'000));
  EXPECT_EQ(label->text(), QString::fromUtf8("İndirilen: 2.000.000 / 2.000.000 bayt (%100)"));
  // A QProgressDialog that resets itself on reaching its maximum would fall back to -1; 100 shows
  // that the full bar stays.
  EXPECT_EQ(window->value(), 100);

  cancel->click();
  // The byte count is the same as in the accepted call above, so only the click can have changed
  // the result.
  EXPECT_FALSE(progress->update(2'000'000));
  // No event loop runs between this and the lookup, so the window must be deleted at once; a
  // deferred delete would still leave it to be found.
  progress.reset();
  EXPECT_EQ(dialogs.owner()->findChild<QProgressDialog*>(), nullptr);
}

TEST(QtUpdateDialogs, ClosingTheDialogsRemovesTheirWindow) {
  qt_app();
  const auto before = QApplication::topLevelWidgets().size();
  auto dialogs = open_qt_update_dialogs();
  // topLevelWidgets also lists hidden windows, so the invisible owner counts as one.
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);
  dialogs.reset();
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

}  // namespace
}  // namespace ravelin::update
