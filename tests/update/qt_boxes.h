#pragma once
// The one QApplication of the update tests (offscreen), and a hand that answers the modal
// boxes of a check as they come, noting what each one showed.
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <vector>

class QApplication;
class QTimer;

namespace ravelin::update::testing {

// Made on first use and kept for the whole test program: Qt wants one, made once.
QApplication& qt_app();

struct SeenBox {
  QString title;
  QString text;  // as given to the box
  Qt::TextFormat format = Qt::AutoText;
  QString shown;        // what its label shows, as the accessibility layer reads it
  QStringList buttons;  // the button texts, mnemonic marks removed
  QWidget* parent = nullptr;
  bool parent_visible = true;
};

struct SeenProgress {
  QString title;
  QString text;
  int value = -1;
  QString cancel_text;
  bool visible = false;
};

// While it lives, presses `answers` in order on the modal message boxes that open. A progress
// window is noted each time it shows a new text, and cancelled once `cancel_progress_after`
// texts have been seen (never when 0).
class ModalHand : public QObject {
 public:
  explicit ModalHand(std::deque<QMessageBox::StandardButton> answers,
                     int cancel_progress_after = 0);
  ~ModalHand() override;

  std::vector<SeenBox> boxes;
  std::vector<SeenProgress> progress;

 private:
  void look();

  std::deque<QMessageBox::StandardButton> answers_;
  int cancel_progress_after_;
  QTimer* timer_;
};

}  // namespace ravelin::update::testing
