/*
 * Answers modal boxes from inside their own event loop, while the code that opened them is
 * blocked. A timer calls look() every 5 ms: it notes a visible message box and clicks the next
 * queued answer, or else records the new texts of progress dialogs and may press Cancel. A
 * ModalHand must therefore exist before the code opens a box. Once the answers have run out, a
 * further box stays open.
 */
#include "tests/update/qt_boxes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

namespace ravelin::update::testing {

QApplication& qt_app() {
  static QApplication* app = [] {
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "update_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

namespace {

QString accessible_text(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name) : QStringLiteral("<no accessible text>");
}

SeenBox note(QMessageBox* box) {
  SeenBox seen;
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.format = box->textFormat();
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  seen.shown = label ? accessible_text(label) : QStringLiteral("<no label>");
  // "&" only marks the shortcut key. The names are sorted because button order depends on the
  // platform.
  for (QAbstractButton* button : box->buttons()) seen.buttons.push_back(button->text().remove('&'));
  seen.buttons.sort();
  seen.parent = box->parentWidget();
  seen.parent_visible = seen.parent && seen.parent->isVisible();
  return seen;
}

}  // namespace

ModalHand::ModalHand(std::deque<QMessageBox::StandardButton> answers, int cancel_progress_after)
    : answers_(std::move(answers)),
      cancel_progress_after_(cancel_progress_after),
      timer_(new QTimer(this)) {
  // The application has to exist before the timer starts, since its event loop makes the timer
  // fire.
  qt_app();
  timer_->setInterval(5);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { look(); });
  timer_->start();
}

ModalHand::~ModalHand() = default;

void ModalHand::look() {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    if (answers_.empty() || !box->isVisible()) return;
    // Noted before the click, because the box may be gone after it.
    boxes.push_back(note(box));
    const QMessageBox::StandardButton answer = answers_.front();
    answers_.pop_front();
    // An answer the box has no button for is used up without a click, and the next tick notes the
    // same box again.
    if (QAbstractButton* button = box->button(answer)) button->click();
    return;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<QProgressDialog*>(widget);
    if (window == nullptr || !window->isVisible() || window->wasCanceled()) continue;
    auto* label = window->findChild<QLabel*>();
    const QString text = label ? label->text() : QString();
    // Without this, each tick would record the same text again; a change of the value alone is not
    // recorded.
    if (!progress.empty() && progress.back().text == text) continue;
    auto* cancel = window->findChild<QPushButton*>();
    progress.push_back({window->windowTitle(), text, window->value(),
                        cancel ? cancel->text() : QString(), window->isVisible()});
    // Counts recorded texts, not ticks: 2 presses Cancel when the second text appears, 0 never
    // does.
    if (cancel_progress_after_ > 0 && static_cast<int>(progress.size()) >= cancel_progress_after_ &&
        cancel != nullptr)
      cancel->click();
  }
}

}  // namespace ravelin::update::testing
