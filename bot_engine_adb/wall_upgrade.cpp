// Spending gathered loot on walls: open the wall dialog, raise its counter while a price can
// still be paid, pay with gold first, elixir otherwise, and confirm.
#include <algorithm>
#include <cctype>
#include <string>

#include <fmt/format.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/screen/text.h"
#include "bot_engine_adb/screen/wall_price.h"
#include "bot_engine_adb/template_search/template_search.h"
#include "platform/freed_memory.h"
#include "platform/plain_text.h"

namespace ravelin {
namespace {

constexpr int ROW_SEARCH_TRIES = 6;
constexpr int MAX_ADDITIONS = 50;
constexpr int PROGRESS_EVERY = 5;
// With fewer red pixels than this, the band is taken to hold no warning and OCR is not run.
constexpr int CAPACITY_RED_PIXELS = 200;
constexpr int CAPACITY_OCR_BORDER = 15;
constexpr int GOLD_OFFSET_X = 162;  // the gold pay button sits this far right of the add button
constexpr double AFTER_NAVIGATION_TAP = 0.8;
constexpr double AFTER_SWIPE = 0.5;
constexpr double AFTER_MORE_WALLS = 0.6;
constexpr double BEFORE_FIRST_READING = 0.5;
constexpr double BEFORE_REPEATED_READING = 0.5;
constexpr double AFTER_STEP_BACK = 0.5;
constexpr double AFTER_PAY = 0.8;
constexpr double AFTER_MISSING_CONFIRM = 0.8;
constexpr RatioBox CAPACITY_BAND{0.1, 0.28, 0.95, 0.55};
constexpr const char* DEBUG_IMAGE = "_wall_price_debug.png";

std::string point_text(cv::Point p) { return fmt::format("({}, {})", p.x, p.y); }

std::string lower_ascii(std::string text) {
  // Taking each byte as unsigned char matters, since tolower() is undefined for the negative
  // values that UTF-8 bytes can have as plain char. Letters of several bytes are not folded, so
  // keywords should differ from the screen only in the case of ASCII letters.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// Gives the centre of the first word containing the keyword, ignoring ASCII case, so "Duvar" also
// matches "duvarlar". Failed OCR gives the same answer as a missing word, and the caller simply
// tries again.
std::optional<cv::Point> RavelinAdb::_find_text_row(const cv::Mat& image,
                                                    const std::string& keyword) {
  // Reading a whole screen's words takes tens of megabytes for a moment: not on top of the
  // spectra that the searches keep.
  release_search_memory();
  platform::return_freed_memory();
  std::vector<OcrWord> words;
  try {
    words = ocr_->words(image);
  } catch (const std::exception&) {
    // Freed memory is handed back on this path too, since a failed reading may have used as much
    // as a good one.
    platform::return_freed_memory();
    return std::nullopt;
  }
  platform::return_freed_memory();
  const std::string wanted = lower_ascii(keyword);
  for (const OcrWord& word : words) {
    if (lower_ascii(std::string(trim(word.text))).find(wanted) != std::string::npos)
      return cv::Point(word.left + word.width / 2, word.top + word.height / 2);
  }
  return std::nullopt;
}

// Works from cheap to costly: crop the band, count its red pixels, and run OCR only when there are
// enough of them.
bool RavelinAdb::_wall_capacity_warning(const cv::Mat& image) {
  const cv::Mat band = crop_ratio(image, CAPACITY_BAND);
  if (band.empty()) return false;
  const cv::Mat red = capacity_red_mask(band);
  if (cv::countNonZero(red) < CAPACITY_RED_PIXELS) return false;
  cv::Mat inverted;
  // The red letters become dark on a light ground, and the white border below extends that ground
  // so that no letter touches the edge.
  cv::bitwise_not(red, inverted);
  cv::Mat bordered;
  cv::copyMakeBorder(inverted, bordered, CAPACITY_OCR_BORDER, CAPACITY_OCR_BORDER,
                     CAPACITY_OCR_BORDER, CAPACITY_OCR_BORDER, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  const std::string text = to_upper_unicode(ocr_->text(bordered));
  // One fragment is enough, so a partly misread warning still counts. The last two differ only in
  // the cedilla, which OCR may drop.
  for (const char* fragment : {"KAPASITE", "ASIYOR", "AŞIYOR"})
    if (text.find(fragment) != std::string::npos) return true;
  return false;
}

PriceReading RavelinAdb::_price_affordable(const cv::Mat& image, cv::Point button_pos,
                                           const std::optional<std::filesystem::path>& debug_save) {
  return read_price(image, button_pos, debug_save);
}

// Standard and other exceptions alike end here as a log line, so a failed upgrade does not stop
// the caller. The counter is cleared first and set again only after the confirm tap, so it reads 0
// for a run that broke off.
void RavelinAdb::upgrade_walls() {
  walls_added_ = 0;
  log("🧱 Duvar yükseltme kontrolü başlıyor...");
  try {
    _upgrade_walls_steps();
  } catch (const std::exception& e) {
    log(std::string("❌ Duvar yükseltme hatası: ") + e.what());
  } catch (...) {
    log("❌ Duvar yükseltme hatası: unknown error");
  }
}

// Goes from the main screen to the wall dialog. On success `frame` is replaced by a shot of the
// dialog; on failure it still holds the old screen and the caller must give up.
bool RavelinAdb::_open_wall_dialog(cv::Mat& frame) {
  // The attack button serves as the sign of the main screen; without it, later taps would land on
  // some other screen.
  if (!find_button(frame, needed::SALDIR_ANA)) {
    log("⚠️ Ana ekranda değiliz (Saldır butonu görünmüyor), duvar yükseltme atlanıyor.");
    return false;
  }
  const auto upgrade_button = find_button(frame, needed::GUCLENDIR);
  if (!upgrade_button) {
    log("⚠️ Güçlendir butonu bulunamadı, duvar yükseltme atlanıyor.");
    return false;
  }
  click(upgrade_button->x, upgrade_button->y);
  _pause(AFTER_NAVIGATION_TAP);

  std::optional<cv::Point> row;
  // Each try reads a new screenshot and, if the row is not there, drags from y 650 up to 350 to
  // bring later rows into view.
  for (int n = 0; n < ROW_SEARCH_TRIES; ++n) {
    row = _find_text_row(take_screenshot(), "Duvar");
    if (row) break;
    bridge->swipe(950, 650, 950, 350, 300);
    _pause(AFTER_SWIPE);
  }
  if (!row) {
    log("⚠️ Listede yükseltilebilir 'Duvar' satırı bulunamadı.");
    return false;
  }
  click(row->x, row->y);
  _pause(AFTER_NAVIGATION_TAP);

  // This button is optional: when it is not on screen, the steps go on with the dialog as it is.
  if (const auto more = find_button(take_screenshot(), needed::DAHA_FAZLASINI_YUKSELT)) {
    click(more->x, more->y);
    _pause(AFTER_MORE_WALLS);
  }
  frame = take_screenshot();
  return true;
}

// Runs in three stages: find the buttons, raise the counter until neither price can be paid, then
// pay and confirm. Button positions are found once and reused, so the dialog must not move while
// the counter changes.
void RavelinAdb::_upgrade_walls_steps() {
  cv::Mat frame = take_screenshot();
  std::optional<cv::Point> add = find_button(frame, needed::DUVAR_EKLE);
  if (add) {
    log("🧱 Duvar diyalogu zaten açık, navigasyon atlanıyor.");
  } else {
    if (!_open_wall_dialog(frame)) return;
    add = find_button(frame, needed::DUVAR_EKLE);
  }
  // Not required: without it the loop merely cannot step back after going one wall too far.
  const std::optional<cv::Point> remove = find_button(frame, needed::DUVAR_CIKAR);
  if (!add) {
    log("⚠️ Duvar Ekle butonu bulunamadı, duvar yükseltme atlanıyor.");
    return;
  }
  // The gold button is placed by offset and not searched for: an add button at (700, 600) puts it
  // at (862, 600).
  const cv::Point gold(add->x + GOLD_OFFSET_X, add->y);
  const std::optional<cv::Point> elixir = find_button(frame, needed::YUKSELT_IKSIR);
  log("🧱 Butonlar bulundu (ekle=" + point_text(*add) + ", altın=" + point_text(gold) +
      ", iksir=" + (elixir ? point_text(*elixir) : std::string("None")) +
      "), sayaç artırılıyor...");
  _pause(BEFORE_FIRST_READING);

  const std::filesystem::path debug_image = program_folder_ / DEBUG_IMAGE;
  PriceReading gold_price;
  PriceReading elixir_price;
  // Both prices come from one screenshot, so they belong to the same counter value. With no elixir
  // button its reading is a default PriceReading, which must count as not affordable, because the
  // payment step dereferences `elixir` whenever that reading is affordable.
  auto read_both = [&](const std::optional<std::filesystem::path>& gold_debug) {
    const cv::Mat shot = take_screenshot();
    gold_price = _price_affordable(shot, gold, gold_debug);
    elixir_price = elixir ? _price_affordable(shot, *elixir) : PriceReading{};
  };

  int count = 0;
  bool stopped_by_price = false;
  // Each turn judges the price now shown and only then adds a wall, so the new total is checked a
  // turn later. If the readings at counts 0, 1 and 2 pass and the one at 3 fails, one tap on
  // remove brings the count back to 2.
  while (count < MAX_ADDITIONS) {
    read_both(debug_image);
    // Only the very first reading gets a second chance: the dialog may still be settling, and a
    // misreading here would end the run with no wall added.
    if (!gold_price.affordable && !elixir_price.affordable && count == 0) {
      _pause(BEFORE_REPEATED_READING);
      read_both(debug_image);
    }
    if (!gold_price.affordable && !elixir_price.affordable) {
      // `count` follows the taps on the screen, so it drops only when a remove tap is really sent.
      if (remove && count > 0) {
        click(remove->x, remove->y, true);
        --count;
        _pause(AFTER_STEP_BACK);
      }
      log(
          fmt::format("🧱 Fiyat karşılanamıyor (altın beyaz:{:.2f}/turuncu:{:.2f}, iksir "
                      "beyaz:{:.2f}/turuncu:{:.2f}), {} duvarda duruldu.",
                      gold_price.white_ratio, gold_price.orange_ratio, elixir_price.white_ratio,
                      elixir_price.orange_ratio, count));
      stopped_by_price = true;
      break;
    }
    click(add->x, add->y, true);
    ++count;
    if (count % PROGRESS_EVERY == 0)
      log(fmt::format("🧱 {} duvar eklendi (altın:{}, iksir:{}), devam ediliyor...", count,
                      gold_price.affordable ? "ok" : "yetersiz",
                      elixir_price.affordable ? "ok" : "yetersiz"));
  }
  if (!stopped_by_price)
    log(fmt::format("🧱 Güvenlik limitine ulaşıldı, {} duvarda duruldu.", count));
  log(fmt::format("🧱 Ekleme durdu, toplam {} duvar seçili.", count));

  // The counter may have changed since the last reading: by the step back, or by the final
  // addition at the limit, whose price the loop never saw. No debug path is passed here.
  read_both(std::nullopt);
  cv::Point pay_point;
  std::string label;
  // Gold wins when both can pay; elixir is used only if gold falls short.
  if (gold_price.affordable) {
    pay_point = gold;
    label = "altınla";
  } else if (elixir_price.affordable) {
    pay_point = *elixir;
    label = "iksirle";
  } else {
    log("⚠️ Son kontrolde karşılanabilir bulunamadı, iptal ediliyor.");
    return;
  }
  log(fmt::format("🧱 {} duvar {} yükseltiliyor...", count, label));
  click(pay_point.x, pay_point.y);
  _pause(AFTER_PAY);

  // This has to come before the confirm tap. Returning here leaves the purchase unconfirmed and
  // walls_added_ at 0.
  if (_wall_capacity_warning(take_screenshot())) {
    log("⚠️ Kaynak kapasitesi uyarısı çıktı, onaylanmadan iptal ediliyor.");
    return;
  }
  if (const auto confirm = find_button(take_screenshot(), needed::TAMAM_DUVAR)) {
    click(confirm->x, confirm->y);
    // Set only once the confirm tap has been sent, so an upgrade without a confirm window is not
    // counted.
    walls_added_ = count;
    log("✅ Duvar yükseltmesi onaylandı (" + label + ").");
  } else {
    log("⚠️ Onay penceresi bulunamadı, yükseltme onaylanmamış olabilir.");
    _pause(AFTER_MISSING_CONFIRM);
  }
}

}  // namespace ravelin
