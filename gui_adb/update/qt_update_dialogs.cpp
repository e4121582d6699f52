#include "gui_adb/update/qt_update_dialogs.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QString>

namespace ravelin::update {

QtUpdateDialogs::QtUpdateDialogs() : owner_(std::make_unique<QMainWindow>()) {}

QtUpdateDialogs::~QtUpdateDialogs() = default;

bool QtUpdateDialogs::ask_yes_no(const std::string& title, const std::string& text) {
  return QMessageBox::question(owner_.get(), QString::fromStdString(title),
                               QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtUpdateDialogs::show_error(const std::string& title, const std::string& text) {
  QMessageBox::critical(owner_.get(), QString::fromStdString(title), QString::fromStdString(text));
}

std::unique_ptr<UpdateDialogs> open_qt_update_dialogs() {
  return std::make_unique<QtUpdateDialogs>();
}

}  // namespace ravelin::update
