#pragma once
// A hand that answers the modal boxes of the program as they come, noting what each one showed:
// its texts, how the toolkit reads them, its buttons. A QApplication must exist.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <vector>

namespace ravelin::testing {

struct SeenBox {
  QString title;
  QString text;  // as given to the box
  Qt::TextFormat format = Qt::AutoText;
  QString shown;        // what its label shows, as the accessibility layer reads it
  QStringList buttons;  // the button texts, mnemonic marks removed, sorted
  QWidget* parent = nullptr;
  bool parent_visible = true;
};

struct SeenProgress {
  QString title;
  QString text;
  int value = -1;
  QString cancel_text;
};

// While it lives, presses `answers` in order on the modal message boxes that open. A progress
// window is noted each time it shows a new text, and cancelled once `cancel_progress_after`
// texts have been seen (never when 0).
class ModalHand : public QObject {
 public:
  explicit ModalHand(std::deque<QMessageBox::StandardButton> answers, int cancel_progress_after = 0)
      : answers_(std::move(answers)),
        cancel_progress_after_(cancel_progress_after),
        timer_(new QTimer(this)) {
    timer_->setInterval(5);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { look(); });
    timer_->start();
  }

  std::vector<SeenBox> boxes;
  std::vector<SeenProgress> progress;

 private:
  static SeenBox note(QMessageBox* box) {
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QAccessibleInterface* face = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
    seen.shown = face ? face->text(QAccessible::Name) : QStringLiteral("<no label>");
    for (QAbstractButton* button : box->buttons())
      seen.buttons.push_back(button->text().remove('&'));
    seen.buttons.sort();
    seen.parent = box->parentWidget();
    seen.parent_visible = seen.parent && seen.parent->isVisible();
    return seen;
  }

  void look() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (answers_.empty() || !box->isVisible()) return;
      boxes.push_back(note(box));
      const QMessageBox::StandardButton answer = answers_.front();
      answers_.pop_front();
      if (QAbstractButton* button = box->button(answer)) button->click();
      return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<QProgressDialog*>(widget);
      if (window == nullptr || !window->isVisible() || window->wasCanceled()) continue;
      auto* label = window->findChild<QLabel*>();
      const QString text = label ? label->text() : QString();
      if (!progress.empty() && progress.back().text == text) continue;
      auto* cancel = window->findChild<QPushButton*>();
      progress.push_back(
          {window->windowTitle(), text, window->value(), cancel ? cancel->text() : QString()});
      if (cancel_progress_after_ > 0 &&
          static_cast<int>(progress.size()) >= cancel_progress_after_ && cancel != nullptr)
        cancel->click();
    }
  }

  std::deque<QMessageBox::StandardButton> answers_;
  int cancel_progress_after_;
  QTimer* timer_;
};

}  // namespace ravelin::testing
