// Bringing the game back to the home screen when a cycle did not start there: an abandoned
// battle stays on its end screens, and nothing else in a cycle ever navigates back.
#include <fmt/format.h>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin {

void RavelinAdb::_recover_home_screen(const cv::Mat& frame) {
  ++home_misses_;
  if (const auto shown = _end_screen_shown(frame)) {
    log("↩️ Ana ekranda değiliz, savaş ekranları kapatılıp eve dönülüyor...");
    if (!_close_battle_screens(*shown)) return;
    // The walk counts no battle; home reached ends the run of misses.
    if (find_button(take_screenshot(), needed::SALDIR_ANA)) {
      home_misses_ = 0;
      return;
    }
  }
  if (home_misses_ < HOME_MISSES_BEFORE_RESTART || !running) return;
  // A screen none of the templates knows: a fresh start of the game lands on the home screen,
  // and the next cycle's game check relaunches it.
  log(fmt::format(
      "♻️ Ana ekran {} döngüdür bulunamıyor, Clash of Clans yeniden başlatılıyor...",
      home_misses_));
  bridge->stop_app(COC_PACKAGE);
  home_misses_ = 0;
}

}  // namespace ravelin
