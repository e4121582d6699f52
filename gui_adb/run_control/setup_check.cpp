/*
 * Walks from the ADB server to the settings file and appends its findings to one shared vector.
 * Two results steer the later items: whether the server answered decides if a device is looked
 * for, and the bridge to that device, or null, decides how much the game, template and attack
 * button items can compare. Exceptions from the server, the device search, the tap path, the
 * screenshot, OCR and the settings file become failing lines, so the items after them still run.
 */
#include "gui_adb/run_control/setup_check.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <opencv2/core.hpp>

#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/required_templates.h"
#include "bot_engine_adb/screen/text.h"
#include "bot_engine_adb/template_catalogue.h"
#include "gui_adb/settings/run_settings.h"
#include "gui_adb/settings/settings_file.h"
#include "platform/error_message.h"

namespace ravelin::run_control {
namespace {

// The address searched when the settings file names no serial or could not be read.
constexpr const char* DEFAULT_SERIAL = "127.0.0.1:5555";
constexpr const char* UNKNOWN_ERROR = "bilinmeyen hata";

// The flag and the mark are set together here and in fail, so the printed text cannot disagree
// with all_passed.
CheckLine pass(std::string text) { return {true, "✅ " + std::move(text)}; }
CheckLine fail(std::string text) { return {false, "❌ " + std::move(text)}; }

std::string server_text(const ServerAddress& server) {
  return server.host + ":" + std::to_string(server.port);
}

struct SettingsItem {
  CheckLine line;
  std::string serial = DEFAULT_SERIAL;
};

// Gives both the settings line and the serial for the device search. The serial is usable on every
// path, so a broken settings file does not keep the device from being checked.
SettingsItem check_settings(const std::filesystem::path& folder) {
  const std::filesystem::path path = settings::config_path_in(folder);
  const std::string shown = path_to_utf8(path);
  try {
    // Only chooses between the two passing texts below; a missing file is no failure, as the
    // defaults then apply.
    const bool exists = std::filesystem::exists(path);
    const settings::UnitListings listings{list_available_troops(folder),
                                          list_available_heroes(folder),
                                          list_available_spells(folder)};
    const settings::FileRunSettings read = settings::run_settings_from_file(path, listings);
    SettingsItem item;
    if (!read.settings.serial.empty()) item.serial = read.settings.serial;
    // Unusable drop points fail the item although the other values were accepted, and the serial
    // taken from the file still counts.
    if (!read.drop_point_warning.empty()) {
      item.line =
          fail(fmt::format("Ayar dosyası okundu ama bırakma noktaları kullanılamıyor "
                           "({}): {} — panelden noktaları yeniden kaydet ya da "
                           "\"deploy_points\" anahtarını sil.",
                           shown, read.drop_point_warning));
    } else if (exists) {
      item.line = pass(fmt::format("Ayar dosyası okundu: {}", shown));
    } else {
      item.line = pass(fmt::format(
          "Ayar dosyası yok, varsayılan ayarlar kullanılacak: {} (panelde Kaydet ile oluşur)",
          shown));
    }
    return item;
  } catch (const settings::RunSettingsError& e) {
    // Only the line is filled in, so serial keeps DEFAULT_SERIAL even if the file names another
    // address.
    return {
        fail(fmt::format("Ayar dosyasındaki değerler Başlat'ın kontrolünden geçmiyor ({}): "
                         "{} — panelde değerleri düzeltip kaydet.",
                         shown, e.what()))};
  } catch (...) {
    return {
        fail(fmt::format("Ayar dosyası okunamıyor: {} — dosyayı düzelt ya da silip panelde "
                         "yeniden kaydet.",
                         message_of(std::current_exception(), UNKNOWN_ERROR)))};
  }
}

// The answer steers check_device, which does not try to make a bridge when this is false.
bool check_server(const SetupCheckInputs& inputs, std::vector<CheckLine>& lines) {
  try {
    // The listing itself is dropped, because only an exception counts as no answer. A server that
    // lists no devices passes here, and the missing device is left to the next item.
    inputs.make_client()->list_devices();
    lines.push_back(pass("ADB sunucusu yanıt veriyor (" + server_text(inputs.server) + ")"));
    return true;
  } catch (...) {
    lines.push_back(fail(fmt::format(
        "ADB sunucusu yanıt vermiyor ({}): {} — \"adb start-server\" komutunu çalıştır ya da "
        "--server ile doğru adresi ver.",
        server_text(inputs.server), message_of(std::current_exception(), UNKNOWN_ERROR))));
    return false;
  }
}

// Hands the open bridge to the caller, or null on failure. Later items take null as "no device",
// so each failing path must both add its line and return null.
std::unique_ptr<AdbBridge> check_device(const SetupCheckInputs& inputs, bool server_answers,
                                        const std::string& serial, std::vector<CheckLine>& lines) {
  if (!server_answers) {
    lines.push_back(fail("Cihaz aranamadı — önce ADB sunucusunu çalıştır."));
    return nullptr;
  }
  try {
    // The passing line names the serial the bridge reports, while the failing line names the
    // address that was searched for.
    std::unique_ptr<AdbBridge> bridge = inputs.make_bridge(serial);
    lines.push_back(pass(fmt::format("Cihaz bulundu: {}, ekran {}x{}", bridge->current_serial(),
                                     bridge->width, bridge->height)));
    return bridge;
  } catch (...) {
    lines.push_back(fail(fmt::format(
        "Cihaz bulunamadı ({}; aranan adres {}) — BlueStacks'i aç, ayarlarından Android Hata "
        "Ayıklama'yı (ADB) etkinleştir ve ayar dosyasındaki \"serial\" adresini kontrol et.",
        message_of(std::current_exception(), UNKNOWN_ERROR), serial)));
    return nullptr;
  }
}

// Takes a pointer because null is an expected input: the item then still gets a failing line that
// points back to the device, and the game is not called stopped without having been looked at.
void check_game(AdbBridge* bridge, std::vector<CheckLine>& lines) {
  if (bridge == nullptr) {
    lines.push_back(fail("Oyun kontrol edilemedi — önce cihaz bağlantısını düzelt."));
  } else if (bridge->is_app_running(COC_PACKAGE)) {
    lines.push_back(pass(fmt::format("Oyun çalışıyor ({})", COC_PACKAGE)));
  } else {
    lines.push_back(fail(fmt::format(
        "Oyun çalışmıyor ({}) — BlueStacks'te Clash of Clans'ı aç ve köyün ana ekranına gel.",
        COC_PACKAGE)));
  }
}

// Either path plays; the written touch events are only faster.
void check_tap_path(const SetupCheckInputs& inputs, AdbBridge& bridge,
                    std::vector<CheckLine>& lines) {
  try {
    std::string path = inputs.describe_tap_path(bridge.current_serial());
    // Cut off because the line has its own Turkish label: "tap path: X" is shown as "Dokunma yolu:
    // X". A text without this prefix is shown whole.
    constexpr std::string_view SAID_ALREADY = "tap path: ";
    if (path.starts_with(SAID_ALREADY)) path.erase(0, SAID_ALREADY.size());
    lines.push_back(pass("Dokunma yolu: " + path));
  } catch (...) {
    lines.push_back(fail(fmt::format(
        "Dokunma yolu anlaşılamadı: {} — ADB sunucusunu ve cihaz bağlantısını kontrol et.",
        message_of(std::current_exception(), UNKNOWN_ERROR))));
  }
}

// What the file records of the screen it was cut from, after the size line's other words.
std::string origin_text(const std::optional<cv::Size>& recorded) {
  // A template without a recorded size is no failure; the passing line just says that its origin
  // is unknown.
  if (!recorded) return ", kesildiği ekran bilinmiyor";
  return ", " + screen_size_text(*recorded) + " ekrandan kesilmiş";
}

// Adds exactly one line per needed template, from the first case that fits: missing, unreadable,
// cut on another screen size, larger than the screen, or passed. The two screen comparisons need a
// bridge.
void check_templates(const std::filesystem::path& folder, const AdbBridge* bridge,
                     std::vector<CheckLine>& lines) {
  const TemplateFolders folders(folder);
  for (const NeededTemplate& needed : needed_button_templates()) {
    const std::string name = needed.name;
    const std::optional<std::filesystem::path> path = find_template_file(folders, name);
    if (!path) {
      lines.push_back(fail(fmt::format(
          "Şablon eksik: {} — bu düğmenin oyun ekranından kesilmiş PNG resmini oraya koy.",
          path_to_utf8(template_candidate(folders.IMAGES_DIR, name)))));
      continue;
    }
    const std::string shown = path_to_utf8(*path);
    const cv::Mat image = read_template(*path);
    const std::optional<cv::Size> recorded = recorded_screen_size(*path);
    // Must come before the size tests: an empty image has 0 columns and 0 rows, so it would never
    // count as larger than the screen.
    if (image.empty()) {
      lines.push_back(fail(fmt::format(
          "Şablon okunamıyor: {} — dosyayı geçerli bir PNG olarak yeniden kaydet.", shown)));
    } else if (bridge != nullptr && recorded &&
               *recorded != cv::Size(bridge->width, bridge->height)) {
      // Both dimensions must match exactly, even if the image would fit: a template recorded from
      // 1280x720 fails on a 1600x900 device.
      lines.push_back(fail(fmt::format(
          "Şablon {}: {} {} ekrandan kesilmiş, cihaz {} gösteriyor — şablonu bu ekrandan "
          "yeniden kes (adb_capture_tool template {}).",
          name, shown, screen_size_text(*recorded),
          screen_size_text({bridge->width, bridge->height}), name)));
    } else if (bridge != nullptr && (image.cols > bridge->width || image.rows > bridge->height)) {
      // Reached when no size is recorded or the recorded one matches. One side is enough to fail:
      // 1300x60 does not fit on 1280x720.
      lines.push_back(
          fail(fmt::format("Şablon ekrandan büyük: {} ({}x{}, ekran {}x{}) — şablonu "
                           "bu çözünürlükteki bir ekran görüntüsünden yeniden kes.",
                           shown, image.cols, image.rows, bridge->width, bridge->height)));
    } else {
      // Without a bridge the line still passes, with a suffix saying that no comparison with the
      // screen was made.
      lines.push_back(pass(fmt::format("Şablon {}: {} ({}x{}){}{}", name, shown, image.cols,
                                       image.rows, origin_text(recorded),
                                       bridge == nullptr ? ", ekranla karşılaştırılamadı" : "")));
    }
  }
}

// The first step of every battle: whether the home screen's attack button is found on the
// screen the device shows now, and how well.
void check_home_attack(const std::filesystem::path& folder, AdbBridge& bridge,
                       std::vector<CheckLine>& lines) {
  const NeededTemplate& button = needed::SALDIR_ANA;
  const std::optional<std::filesystem::path> path =
      find_template_file(TemplateFolders(folder), button.name);
  if (!path) return;  // its missing line is already there
  const cv::Mat templ = read_template(*path);
  // Such a template adds no line here, so this function has to run after check_templates, which
  // reports both cases. The recorded screen size is not tested, so a template cut on another
  // screen is still tried if it fits.
  if (templ.empty() || templ.cols > bridge.width || templ.rows > bridge.height) return;
  try {
    const cv::Mat frame = bridge.screenshot();
    const TemplateHit hit = locate_template(frame, templ);
    // A score equal to the threshold passes. The comparison uses the full value but the text shows
    // two decimals: against 0.80, a score of 0.797 is printed as 0.80 and still fails.
    if (hit.score >= button.threshold) {
      lines.push_back(pass(
          fmt::format("Ana ekranda SALDIR! bulundu ({}, skor {:.2f}, eşik {:.2f}, nokta {},{})",
                      button.name, hit.score, button.threshold, hit.centre.x, hit.centre.y)));
    } else {
      lines.push_back(fail(fmt::format(
          "Şu anki ekranda SALDIR! bulunamadı ({}, en iyi skor {:.2f}, eşik {:.2f}) — oyunu "
          "köyün ana ekranına getirip yeniden dene; ana ekrandaysa şablonu bu ekrandan "
          "yeniden kes (adb_capture_tool template {}).",
          button.name, hit.score, button.threshold, button.name)));
    }
  } catch (...) {
    // Covers errors from the screenshot and from the template search alike.
    lines.push_back(fail(
        fmt::format("Ekran görüntüsü alınamadı: {} — ADB bağlantısını ve BlueStacks'i kontrol et.",
                    message_of(std::current_exception(), UNKNOWN_ERROR))));
  }
}

void check_cards(const std::filesystem::path& folder, std::vector<CheckLine>& lines) {
  const TemplateFolders folders(folder);
  const std::size_t troops = list_available_troops(folder).size();
  const std::size_t heroes = list_available_heroes(folder).size();
  const std::size_t spells = list_available_spells(folder).size();
  const std::string counts =
      fmt::format("{} asker, {} kahraman, {} büyü kartı", troops, heroes, spells);
  // Fails only when all three kinds are absent: no troops, one hero and no spells pass as "0
  // asker, 1 kahraman, 0 büyü kartı".
  if (troops + heroes + spells == 0) {
    lines.push_back(fail(fmt::format(
        "Hiç birim kartı yok ({}) — kartların PNG resimlerini {}, {} ve {} klasörlerine koy.",
        counts, path_to_utf8(folders.TROOPS_DIR), path_to_utf8(folders.HEROES_DIR),
        path_to_utf8(folders.SPELLS_DIR))));
  } else {
    lines.push_back(pass("Kartlar: " + counts));
  }
}

void check_ocr(OcrReader& ocr, std::vector<CheckLine>& lines) {
  try {
    // A white image of 32 rows by 96 columns. What is read from it does not matter and is dropped;
    // the call is made to see whether the OCR engine throws.
    const cv::Mat blank(32, 96, CV_8UC3, cv::Scalar(255, 255, 255));
    ocr.digits(blank);
    lines.push_back(pass("OCR dil verisi yüklendi (Tesseract)"));
  } catch (...) {
    lines.push_back(fail(fmt::format(
        "OCR dil verisi yüklenemedi: {} — Tesseract'ın eng.traineddata dosyasını kur (ya da "
        "TESSDATA_PREFIX ile bulunduğu klasörü göster).",
        message_of(std::current_exception(), UNKNOWN_ERROR))));
  }
}

}  // namespace

// The ocr pointer must be set, since it is dereferenced whatever the earlier items found. An empty
// make_client or make_bridge throws inside its item's try block and shows up there as a failing
// line.
std::vector<CheckLine> run_setup_check(const SetupCheckInputs& inputs) {
  // Read first: the device is looked for at the file's address.
  const SettingsItem settings_item = check_settings(inputs.program_folder);

  std::vector<CheckLine> lines;
  const bool server_answers = check_server(inputs, lines);
  // Kept until the function returns, so the game, tap path, template and attack button items all
  // look at the same device.
  const std::unique_ptr<AdbBridge> bridge =
      check_device(inputs, server_answers, settings_item.serial, lines);
  check_game(bridge.get(), lines);
  if (bridge && inputs.describe_tap_path) check_tap_path(inputs, *bridge, lines);
  check_templates(inputs.program_folder, bridge.get(), lines);
  if (bridge) check_home_attack(inputs.program_folder, *bridge, lines);
  check_cards(inputs.program_folder, lines);
  check_ocr(*inputs.ocr, lines);
  lines.push_back(settings_item.line);
  return lines;
}

// An empty list counts as passed, as std::all_of is true for an empty range.
bool all_passed(const std::vector<CheckLine>& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const CheckLine& l) { return l.ok; });
}

}  // namespace ravelin::run_control
