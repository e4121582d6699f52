/*
 * Makes the QApplication on the first call and returns that same object from then on, without ever
 * deleting it.
 */
#include "tests/update/qt_app.h"

#include <QApplication>

#include <cstdlib>

namespace ravelin::update::testing {

QApplication& qt_app() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "update_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace ravelin::update::testing
