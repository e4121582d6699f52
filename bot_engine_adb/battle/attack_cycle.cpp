/*
 * Plays one battle from the home screen until its end screens are closed: taps the attack button,
 * goes through the search buttons, skips opponents until the loot check passes, deploys, waits out
 * a random battle time and taps the end screens away. A false from a phase, except from the
 * deployment, abandons the cycle, and attack_cycle turns exceptions into the same false. The
 * phases share battle_, which is reset at the start, filled on the way and copied to
 * counted_battle_ only when the cycle completes. Stops are cooperative: the run flag is polled
 * between steps, so a stop takes effect at the next check.
 */
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin {
namespace {

const std::string BANNER(40, '=');

// The double values are seconds for _pause; the int ones, apart from COUNTDOWN_STEP, cap the
// number of tries.
constexpr double HOME_ATTACK_PAUSE = 0.6;
constexpr int SEARCH_ATTEMPTS = 40;
constexpr int ARMY_ATTACK_ATTEMPTS = 60;
constexpr int LOOT_ATTEMPTS = 40;
constexpr double BEFORE_BUTTON_CAPTURE = 0.5;
constexpr double AFTER_SCREEN_CHANGE = 1.2;
constexpr double BEFORE_LOOT_CAPTURE = 0.6;
constexpr double AFTER_NEXT_PAUSE = 0.5;
constexpr double AFTER_DEPLOYMENT_PAUSE = 0.8;
// Seconds, and also the longest single sleep of the countdown, which looks at the run flag once
// per step.
constexpr int COUNTDOWN_STEP = 10;
// Applies to each end screen separately, so closing all four takes at most 4 x 8 = 32 screenshots.
constexpr int END_ATTEMPTS = 8;
constexpr double END_MISS_PAUSE = 0.2;
constexpr double AFTER_END_BATTLE_PAUSE = 0.4;
constexpr double AFTER_END_SCREEN_PAUSE = 0.5;

// One format call: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of string operator+.
std::string attempt_of(int n, int total) { return fmt::format("({}/{})", n, total); }

// The buttons from the home screen's attack to the opponent's preview, in the order they come
// up; the tapped line ends with the attempt.
struct OpponentSearchButton {
  const char* step_line;
  NeededTemplate button;
  int attempts;
  const char* tapped_line;
  const char* miss_line;
  const char* given_up_line;
};
constexpr OpponentSearchButton OPPONENT_SEARCH[] = {
    {"📍 ADIM 2: Eşleşme Bul butonu aranıyor...", needed::ESLESME_BUL, SEARCH_ATTEMPTS,
     "✅ Eşleşme Bul bulundu!", "⏳ Eşleşme Bul aranıyor... ", "❌ Eşleşme Bul bulunamadı!"},
    {"📍 ADIM 3a: Ordu ekranı SALDIR! butonu aranıyor...", needed::SALDIR_RAKIP,
     ARMY_ATTACK_ATTEMPTS, "✅ SALDIR! bulundu, tıklanıyor...", "⏳ Saldır butonu aranıyor... ",
     "❌ SALDIR! butonu bulunamadı!"},
};

// The screens after the battle screen's end button, in the order they come up.
struct EndScreenButton {
  RavelinAdb::EndScreen screen;
  NeededTemplate button;
  const char* tapped_line;
  const char* miss_line;
};
// The order has to agree with that of the EndScreen values, because _close_battle_screens skips
// entries by comparing those values with its starting screen.
constexpr EndScreenButton END_SCREENS[] = {
    {RavelinAdb::EndScreen::confirm, needed::TAMAM_ONAY, "✅ Bitirme onayı tıklandı",
     "⏳ Onay dialogu aranıyor... "},
    {RavelinAdb::EndScreen::result, needed::TAMAM, "✅ Tamam tıklandı", "⏳ Tamam aranıyor... "},
    {RavelinAdb::EndScreen::back_home, needed::EVE_DON, "🏠 Eve Dön tıklandı",
     "⏳ Eve Dön aranıyor... "},
};

}  // namespace

// Keeps exceptions thrown by the steps from reaching the caller, who sees the same false as for an
// abandoned cycle; only the log tells the two apart.
bool RavelinAdb::attack_cycle() {
  try {
    return _attack_cycle_steps();
  } catch (const std::exception& e) {
    log(std::string("❌ Hata: ") + e.what());
  } catch (...) {
    log("❌ Hata: unknown error");
  }
  // Nothing is undone: loot already added stays added, and the battle is not counted.
  return false;
}

bool RavelinAdb::_attack_cycle_steps() {
  log(BANNER);
  log("🎯 Yeni savaş döngüsü başlatılıyor...");
  log(BANNER);
  // Cleared before the first step that can give up, so an abandoned cycle does not leave the
  // previous battle's record in place.
  counted_battle_.reset();
  battle_ = BattleRecord{};
  battle_.start_wall = clock_->wall();

  if (!ensure_coc_running()) return false;
  if (!_press_home_attack()) return false;
  if (!_find_opponent()) return false;

  // Monotonic, unlike the wall time stored as the battle's start, so a clock adjustment during the
  // deployment cannot distort the duration.
  const double deploy_start = clock_->monotonic();
  // A stopped deployment still leads to the battle time line; the countdown sees the stop.
  deploy_units();
  const double deploy_seconds = clock_->monotonic() - deploy_start;
  log(fmt::format("⏱️ Asker dağıtımı {:.1f} saniye sürdü.", deploy_seconds));
  battle_.deploy_seconds = deploy_seconds;
  _pause(AFTER_DEPLOYMENT_PAUSE);

  // An inverted range leaves nothing to draw from, so it is thrown as an error, which attack_cycle
  // logs and turns into false.
  if (min_battle_time > max_battle_time) {
    throw std::invalid_argument("battle time range is empty: min " +
                                std::to_string(min_battle_time) + " > max " +
                                std::to_string(max_battle_time));
  }
  const auto battle_time = random_->uniform_int(min_battle_time, max_battle_time);
  battle_.battle_seconds = battle_time;
  log("⚔️ Dağıtım bitti, " + std::to_string(battle_time) + " saniye bekleniyor...");
  // The wait is cut into slices so that a stop is noticed between them: 25 seconds are slept as
  // 10, 10 and 5, with the flag read before each. A battle time of 0 skips the loop.
  for (std::int64_t left = battle_time; left > 0; left -= COUNTDOWN_STEP) {
    if (!running) return false;
    log("⏳ Kalan süre: " + std::to_string(left) + " saniye");
    _pause(static_cast<double>(std::min<std::int64_t>(COUNTDOWN_STEP, left)));
  }

  log("📍 ADIM 5: Savaş sonu ekranı...");
  if (!_close_battle_screens(EndScreen::end_button)) return false;

  // Reached only by a cycle that no step has abandoned. The number goes into battle_ before the
  // copy, so that counted_battle_ carries it too.
  const std::int64_t count = ++battle_count;
  battle_.number = count;
  counted_battle_ = battle_;
  log("✅ Savaş #" + std::to_string(count) + " tamamlandı!");
  return true;
}

// Looks at a single screenshot and does not retry: on a miss the same frame goes to
// _recover_home_screen and the cycle ends.
bool RavelinAdb::_press_home_attack() {
  log("📍 ADIM 1: Ana ekran SALDIR! butonu aranıyor...");
  const cv::Mat frame = take_screenshot();
  const auto home_attack = find_button(frame, needed::SALDIR_ANA);
  if (!home_attack) {
    log("❌ Ana SALDIR! bulunamadı!");
    _recover_home_screen(frame);
    return false;
  }
  home_misses_ = 0;
  log("✅ Ana SALDIR! bulundu, tıklanıyor...");
  click(home_attack->x, home_attack->y);
  _pause(HOME_ATTACK_PAUSE);
  return true;
}

// Works in two stages: each search button is polled until it is tapped or its attempts run out,
// then opponents are judged until check_loot accepts one. On true, no further tap is made, so the
// accepted opponent's preview is left for the deployment.
bool RavelinAdb::_find_opponent() {
  for (const OpponentSearchButton& step : OPPONENT_SEARCH) {
    log(step.step_line);
    bool tapped = false;
    for (int n = 1; n <= step.attempts && !tapped; ++n) {
      if (!running) return false;
      // Pausing before the capture paces the polling: a button that never shows up costs 40 x 0.5
      // = 20 seconds of pauses in the first step and 60 x 0.5 = 30 in the second.
      _pause(BEFORE_BUTTON_CAPTURE);
      if (const auto button = find_button(take_screenshot(), step.button)) {
        log(std::string(step.tapped_line) + " (Deneme " + std::to_string(n) + ")");
        click(button->x, button->y);
        _pause(AFTER_SCREEN_CHANGE);
        tapped = true;
      } else {
        log(step.miss_line + attempt_of(n, step.attempts));
      }
    }
    if (!tapped) {
      log(step.given_up_line);
      return false;
    }
  }

  log("📍 ADIM 3b: Rakip önizleme - Ganimet kontrolü...");
  for (int n = 1; n <= LOOT_ATTEMPTS; ++n) {
    if (!running) return false;
    _pause(BEFORE_LOOT_CAPTURE);
    // The loot check and the search for the next button share this capture, so an attempt costs
    // one screenshot.
    const cv::Mat frame = take_screenshot();
    if (check_loot(frame)) {
      log("✅ Ganimet uygun! (Deneme " + std::to_string(n) + ")");
      return true;
    }
    log("⏭️ Ganimet uygun değil! İLERİ aranıyor...");
    // Only a tapped button counts as a skipped opponent. A miss uses up an attempt as well, and
    // the next capture may show the same opponent again, so 40 attempts can cover fewer than 40
    // opponents.
    if (const auto next = find_button(frame, needed::ILERI)) {
      ++battle_.skipped;
      click(next->x, next->y, true);
      _pause(AFTER_NEXT_PAUSE);
    } else {
      log("⚠️ İLERİ butonu bulunamadı! " + attempt_of(n, LOOT_ATTEMPTS));
    }
  }
  log("❌ Uygun ganimetli rakip bulunamadı, savaş atlanıyor!");
  return false;
}

// TESLIM_OL is tried only when SAVASI_BITIR is missing. The label is set before each try, so it is
// meaningful only when a point is returned; after a miss it names the last one tried.
std::optional<cv::Point> RavelinAdb::_find_end_button(const cv::Mat& frame, std::string& label) {
  label = "Savaşı Bitir";
  if (auto button = find_button(frame, needed::SAVASI_BITIR)) return button;
  label = "Teslim Ol";
  return find_button(frame, needed::TESLIM_OL);
}

// Tests the screens in the order they come up, so the earliest wins if a frame matches several.
// The result has the type that _close_battle_screens takes as its starting screen.
std::optional<RavelinAdb::EndScreen> RavelinAdb::_end_screen_shown(const cv::Mat& frame) {
  std::string label;
  if (_find_end_button(frame, label)) return EndScreen::end_button;
  for (const EndScreenButton& screen : END_SCREENS)
    if (find_button(frame, screen.button)) return screen.screen;
  return std::nullopt;
}

// Returns false only when a stop is seen while the end button is being looked for. A screen that
// never shows up uses its attempts, the closing moves on to the next one, and the miss is kept in
// end_screens_found.
bool RavelinAdb::_close_battle_screens(EndScreen first) {
  // The end button alone looks at the run flag: once the battle is ended, its screens are
  // closed anyway.
  bool all_found = true;
  // The test on first skips the whole loop when the closing starts at a later screen.
  for (int n = 1; first == EndScreen::end_button && n <= END_ATTEMPTS; ++n) {
    if (!running) return false;
    std::string label;
    if (const auto button = _find_end_button(take_screenshot(), label)) {
      log("⏹ " + label + " tıklandı");
      click(button->x, button->y);
      _pause(AFTER_END_BATTLE_PAUSE);
      break;
    }
    log("⏳ Savaşı Bitir/Teslim Ol aranıyor... " + attempt_of(n, END_ATTEMPTS));
    _pause(END_MISS_PAUSE);
    // Reached only after a miss, because a found button breaks out above, so the last attempt
    // settles it.
    if (n == END_ATTEMPTS) all_found = false;
  }

  for (const EndScreenButton& screen : END_SCREENS) {
    // Starting at EndScreen::result, for example, passes over the confirm entry and handles result
    // and back_home.
    if (screen.screen < first) continue;
    bool found = false;
    for (int n = 1; n <= END_ATTEMPTS && !found; ++n) {
      if (const auto button = find_button(take_screenshot(), screen.button)) {
        log(screen.tapped_line);
        click(button->x, button->y);
        _pause(AFTER_END_SCREEN_PAUSE);
        found = true;
      } else {
        log(screen.miss_line + attempt_of(n, END_ATTEMPTS));
        _pause(END_MISS_PAUSE);
      }
    }
    all_found = all_found && found;
  }
  battle_.end_screens_found = all_found;
  return true;
}

}  // namespace ravelin
