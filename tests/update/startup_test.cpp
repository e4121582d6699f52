// The start-up sequence and the update check's Qt dialogs (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "gui_adb/update/qt_update_dialogs.h"
#include "gui_adb/update/startup.h"
#include "platform/process.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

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
  const std::string folder = platform::program_folder().string();
  EXPECT_EQ(steps, (Steps{"dark", "check in " + folder, "panel in " + folder}));
}

TEST(Startup, AfterTheHandOverNoPanelIsBuilt) {
  bool panel = false;
  EXPECT_EQ(run_startup({.apply_dark_appearance = [] {},
                         .check_for_update = [](const fs::path&) { return true; },
                         .run_panel = [&](const fs::path&) { panel = true; }}),
            0);
  EXPECT_FALSE(panel);
}

QApplication& qt_app() {
  // Kept for the whole test program: Qt wants one application object, made once.
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "update_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

struct SeenBox {
  QString title;
  QString text;
  QWidget* parent = nullptr;
  bool owner_visible = true;
};

// Waits, inside the box's own modal loop, for the message box, notes what it shows and
// presses `button` on it.
void answer_next_box(QtUpdateDialogs& dialogs, QMessageBox::StandardButton button, SeenBox& seen) {
  auto* timer = new QTimer(&qt_app());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, button, &seen, &dialogs] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = {box->windowTitle(), box->text(), box->parentWidget(), dialogs.owner()->isVisible()};
    timer->stop();
    timer->deleteLater();
    box->button(button)->click();
  });
  timer->start();
}

TEST(QtUpdateDialogs, TheQuestionIsAYesNoBoxOwnedByAHiddenMainWindow) {
  qt_app();
  QtUpdateDialogs dialogs;
  ASSERT_NE(qobject_cast<QMainWindow*>(dialogs.owner()), nullptr);
  const std::string text = update_question_text("1.2.0");
  for (auto [button, expected] : {std::pair{QMessageBox::Yes, true}, {QMessageBox::No, false}}) {
    SeenBox seen;
    answer_next_box(dialogs, button, seen);
    EXPECT_EQ(dialogs.ask_yes_no(QUESTION_TITLE, text), expected);
    EXPECT_EQ(seen.title, QString::fromUtf8("Güncelleme Mevcut"));
    EXPECT_EQ(seen.text,
              QString::fromUtf8(
                  "Yeni bir sürüm mevcut (1.2.0).\nŞimdi indirip otomatik güncellensin mi?"));
    EXPECT_EQ(seen.parent, dialogs.owner());
    EXPECT_FALSE(seen.owner_visible);
  }
}

TEST(QtUpdateDialogs, TheErrorIsABoxOwnedByTheHiddenWindow) {
  qt_app();
  QtUpdateDialogs dialogs;
  SeenBox seen;
  answer_next_box(dialogs, QMessageBox::Ok, seen);
  dialogs.show_error(ERROR_TITLE, download_error_text("HTTP 404 Not Found for url: https://x/y"));
  EXPECT_EQ(seen.title, QString::fromUtf8("Güncelleme Hatası"));
  EXPECT_EQ(seen.text,
            QString::fromUtf8("İndirme başarısız: HTTP 404 Not Found for url: https://x/y"));
  EXPECT_EQ(seen.parent, dialogs.owner());
  EXPECT_FALSE(seen.owner_visible);
}

TEST(QtUpdateDialogs, ClosingTheDialogsRemovesTheirWindow) {
  qt_app();
  const auto before = QApplication::topLevelWidgets().size();
  auto dialogs = open_qt_update_dialogs();
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);
  dialogs.reset();
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

}  // namespace
}  // namespace ravelin::update
