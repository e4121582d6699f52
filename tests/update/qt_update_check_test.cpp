// The update check with its real Qt dialogs (offscreen) against the local HTTPS server: what
// the server sends reaches the boxes as plain text, and the progress window can cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>

#include <filesystem>

#include "gui_adb/update/qt_update_dialogs.h"
#include "tests/support/modal_hand.h"
#include "tests/update/qt_app.h"
#include "tests/update/update_check_fixture.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using ravelin::testing::ModalHand;
using testing::read_file;

class QtUpdateCheckTest : public testing::UpdateCheckFixture {
 protected:
  void SetUp() override {
    testing::qt_app();
    UpdateCheckFixture::SetUp();
    offer("1.1.0");
    minisig = read_file(temp / "signing" / "archive.zip.minisig");
  }

  bool check_with_qt(const std::string& download_url) {
    publish_record({{"version", "1.1.0"}, {"download_url", download_url}, {"minisig", minisig}});
    return check_for_update(config(), open_qt_update_dialogs);
  }

  std::string minisig;
};

TEST_F(QtUpdateCheckTest, MarkupInTheServersWordsIsShownLiterally) {
  const std::string link = "Not <a href='https://evil.example/phish'>Found</a>";
  const std::string reason_url =
      url("reason/404/" + QUrl::toPercentEncoding(QString::fromStdString(link)).toStdString());
  struct Case {
    std::string name;
    std::string download_url;
    std::string error;  // the error box's text
  };
  const Case cases[] = {
      {"reason phrase", reason_url,
       "İndirme başarısız: HTTP 404 " + link + " for url: " + reason_url},
      {"download URL", url("missing.zip?<h1>Big</h1>"),
       "İndirme başarısız: HTTP 404 Not Found for url: " + url("missing.zip?<h1>Big</h1>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModalHand hand({QMessageBox::Yes, QMessageBox::Ok});
    EXPECT_FALSE(check_with_qt(c.download_url));
    ASSERT_EQ(hand.boxes.size(), 2u);
    const ravelin::testing::SeenBox& error = hand.boxes[1];
    EXPECT_EQ(error.title, QString::fromUtf8("Güncelleme Hatası"));
    EXPECT_EQ(error.text.toStdString(), c.error);
    EXPECT_EQ(error.format, Qt::PlainText);
    EXPECT_EQ(error.shown.toStdString(), c.error);
  }
}

TEST_F(QtUpdateCheckTest, TheProgressWindowShowsTheDownloadAndItsCancelIsHonoured) {
  // In pieces 0.1 s apart, so that the window shows more than one count before the cancel.
  ModalHand hand({QMessageBox::Yes}, 2);
  EXPECT_FALSE(check_with_qt(url("trickle/20/0.1/archive.zip")));
  ASSERT_EQ(hand.boxes.size(), 1u);  // the question; no error box after a cancel
  ASSERT_GE(hand.progress.size(), 2u);
  EXPECT_EQ(hand.progress[0].title, QString::fromUtf8("Güncelleme İndiriliyor"));
  EXPECT_EQ(hand.progress[0].cancel_text, QString::fromUtf8("İptal"));
  EXPECT_EQ(hand.progress[0].text, QString::fromUtf8("İndirilen: 0 / 700.000 bayt (%0)"));
  EXPECT_TRUE(hand.progress[1].text.startsWith(QString::fromUtf8("İndirilen: ")));
  EXPECT_NE(hand.progress[1].text, hand.progress[0].text);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(updater_run(std::chrono::seconds(0)), std::vector<std::string>{});
  // The hidden window and the progress window are gone.
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

}  // namespace
}  // namespace ravelin::update
