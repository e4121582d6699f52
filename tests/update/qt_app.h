#pragma once
// The one QApplication of the update tests, on the offscreen platform.
class QApplication;

namespace ravelin::update::testing {

// Made on first use and kept for the whole test program: Qt wants one, made once.
QApplication& qt_app();

}  // namespace ravelin::update::testing
