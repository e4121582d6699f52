/*
 * Selects the card of each unit in the planned order and places the unit by one of three routes:
 * spells on all their points, heroes with two taps at their drop point, troops over the drop
 * points in turn. Troops follow the number read from the card if it is usable, and otherwise are
 * tapped until check_farkli_birim_sec answers true. The first hero's time and the hero cards are
 * collected on the way and go to _fire_hero_abilities after the last unit. A stop seen in a spell
 * or troop route ends the deployment before that call.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bot_engine_adb/battle/deploy_plan.h"
#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/screen/text.h"

namespace ravelin {
namespace {

constexpr double CARD_RETRY_PAUSE = 0.3;
constexpr double AFTER_SELECT_PAUSE = 0.02;
constexpr double AFTER_SPELL_PAUSE = 0.05;
constexpr double BETWEEN_HERO_TAPS_PAUSE = 0.06;
constexpr int HERO_SECOND_TAP_RISE = 30;
constexpr double AFTER_UNIT_PAUSE = 0.03;

std::string used_up_line(const std::string& shown, std::int64_t taps) {
  return "✅ " + shown + " tükendi (" + std::to_string(taps) +
         " kez yerleştirildi), sıradaki birime geçiliyor.";
}

}  // namespace

void RavelinAdb::_pause(double seconds) { clock_->sleep_for(Seconds(seconds)); }

bool RavelinAdb::deploy_units() {
  log("🛑 Savaşçılar yerleştiriliyor...");
  std::optional<double> first_hero_time;
  std::vector<cv::Point> hero_cards;

  for (const std::string& unit : units) {
    const std::string shown = to_upper_unicode(unit);
    log("🔍 " + shown + " savaşçısı aranıyor...");
    cv::Mat frame = take_screenshot();
    std::optional<cv::Point> card = find_button(frame, unit, CARD_THRESHOLD);
    if (!card) {
      _pause(CARD_RETRY_PAUSE);
      // The frame is replaced along with the card, because _deploy_troop reads the count at the
      // card's position and needs the capture it was found in.
      frame = take_screenshot();
      card = find_button(frame, unit, CARD_THRESHOLD);
    }
    // A unit missed twice is skipped without failing the deployment, so the rest of the line-up
    // still gets placed.
    if (!card) {
      log("⚠️ " + shown + " bulunamadı, geçiliyor...");
      continue;
    }

    click(card->x, card->y, true);
    _pause(AFTER_SELECT_PAUSE);

    // What is in neither map is a troop. hero_point_key contains the whole key table, so a unit
    // with a name from it takes the hero route even if it came from the troop list.
    if (spell_deploy_points.count(unit) != 0U) {
      if (!_drop_spell(unit)) return false;
    } else if (hero_point_key.count(unit) != 0U) {
      _place_hero(unit);
      // Later heroes leave this time alone. If no hero is placed, the ability step receives an
      // empty time and an empty list.
      if (!first_hero_time) first_hero_time = clock_->monotonic();
      hero_cards.push_back(*card);
      _pause(AFTER_UNIT_PAUSE);
    } else {
      if (!_deploy_troop(unit, frame, *card)) return false;
      _pause(AFTER_UNIT_PAUSE);
    }
  }

  log("✅ Savaşçı dağıtımı tamamlandı!");
  return _fire_hero_abilities(first_hero_time, hero_cards);
}

// The unit must have an entry in spell_deploy_points, as deploy_units checks; at() throws
// otherwise.
bool RavelinAdb::_drop_spell(const std::string& unit) {
  const std::vector<cv::Point>& points = spell_deploy_points.at(unit);
  // Every point gets a tap, however few spells the card holds.
  for (const cv::Point& point : points) {
    if (!running) return false;
    click(point.x, point.y, true);
  }
  log("✅ " + to_upper_unicode(unit) + " " + std::to_string(points.size()) + " noktaya atıldı.");
  _pause(AFTER_SPELL_PAUSE);
  return true;
}

void RavelinAdb::_place_hero(const std::string& unit) {
  const std::string& key = hero_point_key.at(unit);
  const cv::Point point = hero_deploy_points.at(key);
  click(point.x, point.y, true);
  _pause(BETWEEN_HERO_TAPS_PAUSE);
  // Image y grows downwards, so this tap lands higher: a point at y 630 is tapped at 630 and then
  // at 600.
  click(point.x, point.y - HERO_SECOND_TAP_RISE, true);
  log("✅ " + to_upper_unicode(unit) + " yerleştirildi (" + key + ").");
}

bool RavelinAdb::_deploy_troop(const std::string& unit, const cv::Mat& frame, cv::Point card) {
  // The card was matched a moment ago; should its file vanish since, the size is unknown and
  // the count reads as 0, which only means the watched distribution.
  cv::Size card_size;
  if (const auto path = _template_path(unit)) card_size = template_files_.read(*path).size();
  const std::int64_t count =
      _read_unit_count(frame, card.x, card.y, card_size.width, card_size.height);
  // Only 1 to 45 is accepted as a count. A 0 or a reading such as 100 goes to the watched route,
  // which does not need the number.
  if (count > 0 && count <= MAX_CLICKS_PER_UNIT) return _fast_distribution(unit, count);
  return _watched_distribution(unit);
}

bool RavelinAdb::_fast_distribution(const std::string& unit, std::int64_t count) {
  const std::string shown = to_upper_unicode(unit);
  log("📦 " + shown + " adedi: " + std::to_string(count) + ", hızlı dağıtım başlıyor...");
  const auto n = static_cast<std::int64_t>(deploy_points.size());
  auto tap_drop_point = [&](std::int64_t index) {
    // The modulo wraps around the points, so with twelve of them index 12 is the first again. It
    // needs a non-empty list, which _build_drop_points provides.
    const cv::Point& point = deploy_points[static_cast<std::size_t>(index % n)];
    click(point.x, point.y, true);
  };

  for (std::int64_t i = 0; i < count; ++i) {
    if (!running) return false;
    tap_drop_point(i);
  }
  const std::int64_t placed = count;

  // Make-up taps for drops the game did not take, while the card is still there.
  std::int64_t extra = 0;
  while (extra < MAX_CLICKS_PER_UNIT) {
    if (!running) return false;
    if (!find_button(take_screenshot(), unit, CARD_THRESHOLD)) break;
    // Keeps extra within the limit. As 45 is a multiple of 3 the batch is never cut at present,
    // but it would be if either constant changed.
    const std::int64_t batch = std::min<std::int64_t>(EXTRA_BATCH, MAX_CLICKS_PER_UNIT - extra);
    for (std::int64_t k = 0; k < batch; ++k) {
      if (!running) return false;
      // Carries on where the counted taps stopped: after 20 taps over twelve points, the first
      // make-up tap uses point 20 % 12 = 8.
      tap_drop_point(placed + extra);
      ++extra;
    }
  }

  if (extra > 0) {
    log("➕ " + shown + " için " + std::to_string(extra) +
        " tamamlayıcı atış yapıldı (kayan tıklamalar telafi edildi).");
  }
  log(used_up_line(shown, placed + extra));
  return true;
}

// Returns false only for a stop; running into the tap limit still gives true, so that the next
// unit gets its turn.
bool RavelinAdb::_watched_distribution(const std::string& unit) {
  const std::string shown = to_upper_unicode(unit);
  const std::size_t n = deploy_points.size();
  int placed = 0;
  while (placed < MAX_CLICKS_PER_UNIT) {
    if (!running) return false;
    const cv::Point& point = deploy_points[static_cast<std::size_t>(placed) % n];
    click(point.x, point.y, true);
    ++placed;
    // Looking only after every third tap limits a unit to 45 / 3 = 15 screenshots. In exchange, a
    // sign that appears at the fourth tap is noticed at the sixth.
    if (placed % CHECK_EVERY == 0 && check_farkli_birim_sec(take_screenshot())) {
      log(used_up_line(shown, placed));
      return true;
    }
  }
  log("⚠️ " + shown + " için güvenlik limitine ulaşıldı, devam ediliyor.");
  return true;
}

}  // namespace ravelin
