#pragma once
// Modal message boxes whose texts are shown literally. The toolkit's default guesses markup
// from the text itself, and these texts carry file paths, parser messages and what an update
// server sent: a tag in them must show as a tag, never as a link or a heading.
#include <QMessageBox>
#include <QString>

namespace ravelin::gui {

QMessageBox::StandardButton show_plain_message_box(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons);

// A yes/no question; true for yes.
bool ask_plain_question(QWidget* parent, const QString& title, const QString& text);
// An error box with one button.
void show_plain_error(QWidget* parent, const QString& title, const QString& text);

}  // namespace ravelin::gui
