/*
 * Implements the Dialogs interface with modal Qt message boxes, each blocking its caller until
 * answered.
 */
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "gui_adb/dialogs.h"

namespace ravelin::gui {
namespace {

class MessageBoxDialogs final : public Dialogs {
 public:
  explicit MessageBoxDialogs(QWidget* parent) : parent_(parent) {}

  void show_error(const std::string& title, const std::string& text) override {
    QMessageBox::critical(parent_, QString::fromStdString(title), QString::fromStdString(text));
  }

  bool ask_yes_no(const std::string& title, const std::string& text) override {
    // Only the Yes button gives true; dismissing the box counts as no.
    return QMessageBox::question(parent_, QString::fromStdString(title),
                                 QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }

 private:
  // Becomes null when the widget is destroyed, so later boxes open without a parent instead of
  // using a dangling pointer.
  QPointer<QWidget> parent_;
};

}  // namespace

std::shared_ptr<Dialogs> message_box_dialogs(QWidget* parent) {
  return std::make_shared<MessageBoxDialogs>(parent);
}

}  // namespace ravelin::gui
