#pragma once
// Waiting for the window's refreshes and scores, made away from the GUI thread: the event loop
// runs meanwhile, and the deadline is generous for a loaded machine (it only bounds a fault).
#include <QTest>

#include "capture_tool/window/capture_window.h"

namespace ravelin::capture {

inline constexpr int REFRESH_DEADLINE_MS = 60'000;

// Whether every refresh asked for so far has ended.
inline bool wait_for_refresh(CaptureWindow& window) {
  return QTest::qWaitFor([&] { return !window.refreshing(); }, REFRESH_DEADLINE_MS);
}

inline bool refresh_and_wait(CaptureWindow& window) {
  window.refresh();
  return wait_for_refresh(window);
}

// Whether the scores of the rectangle drawn last are on show.
inline bool wait_for_scores(CaptureWindow& window) {
  return QTest::qWaitFor([&] { return !window.scoring(); }, REFRESH_DEADLINE_MS);
}

}  // namespace ravelin::capture
