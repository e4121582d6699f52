/*
 * Waits out what is left of the delay since the first hero was placed, then taps the hero cards in
 * order, checking the run flag before the wait and before each tap.
 */
#include <optional>
#include <vector>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin {
namespace {

// Abilities fire no sooner than this after the first hero was placed.
constexpr double ABILITY_DELAY = 10.0;
constexpr double BETWEEN_ABILITIES_PAUSE = 0.1;

}  // namespace

bool RavelinAdb::_fire_hero_abilities(std::optional<double> first_hero_time,
                                      const std::vector<cv::Point>& hero_cards) {
  if (!first_hero_time) return true;
  // A hero placed 7 s ago leaves 3 s to wait; after 10 s or more there is no wait.
  const double remaining = ABILITY_DELAY - (clock_->monotonic() - *first_hero_time);
  if (remaining > 0) {
    if (!running) return false;
    _pause(remaining);
  }
  log("💥 Kahraman yetenekleri kullanılıyor...");
  for (const cv::Point& card : hero_cards) {
    if (!running) return false;
    click(card.x, card.y, true);
    _pause(BETWEEN_ABILITIES_PAUSE);
  }
  return true;
}

}  // namespace ravelin
