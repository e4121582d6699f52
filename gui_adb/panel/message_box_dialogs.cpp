/*
 * Implements the dialog interface by converting the texts from UTF-8 to QString and handing them
 * to the plain message box helpers.
 */
#include <QPointer>
#include <QString>

#include "gui_adb/panel/dialogs.h"
#include "gui_adb/update/plain_message_box.h"

namespace ravelin::gui {
namespace {

class MessageBoxDialogs final : public Dialogs {
 public:
  explicit MessageBoxDialogs(QWidget* parent) : parent_(parent) {}

  // The texts quote file paths and parser messages: shown literally.
  void show_error(const std::string& title, const std::string& text) override {
    show_plain_error(parent_, QString::fromStdString(title), QString::fromStdString(text));
  }

  bool ask_yes_no(const std::string& title, const std::string& text) override {
    return ask_plain_question(parent_, QString::fromStdString(title), QString::fromStdString(text));
  }

 private:
  // Becomes null when the parent widget is destroyed, so a box requested later gets no parent
  // rather than a dangling pointer.
  QPointer<QWidget> parent_;
};

}  // namespace

std::shared_ptr<Dialogs> message_box_dialogs(QWidget* parent) {
  return std::make_shared<MessageBoxDialogs>(parent);
}

}  // namespace ravelin::gui
