/*
 * Both helpers go through one function that builds the box on the stack and blocks in exec() until
 * the user answers.
 */
#include "gui_adb/update/plain_message_box.h"

namespace ravelin::gui {

QMessageBox::StandardButton show_plain_message_box(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent);
  // Must be set before exec(), which shows the text.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool ask_plain_question(QWidget* parent, const QString& title, const QString& text) {
  // Closing the box without choosing counts as No, so only Yes gives true.
  return show_plain_message_box(parent, QMessageBox::Question, title, text,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void show_plain_error(QWidget* parent, const QString& title, const QString& text) {
  show_plain_message_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

}  // namespace ravelin::gui
