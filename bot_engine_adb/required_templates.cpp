/*
 * Joins the tables of the attack cycle and the wall upgrade into one list without repeats, finds
 * entries in it by name, and gives each screen its Turkish label.
 */
#include "bot_engine_adb/required_templates.h"

#include <algorithm>

namespace ravelin {

std::vector<NeededTemplate> needed_button_templates() {
  std::vector<NeededTemplate> all;
  auto add = [&](const NeededTemplate& entry) {
    const bool listed = std::any_of(all.begin(), all.end(), [&](const NeededTemplate& e) {
      // Compares characters; == on two const char* would compare addresses.
      return std::string_view(e.name) == entry.name;
    });
    if (!listed) all.push_back(entry);
  };
  // SALDIR_ANA is in both tables, so 9 and 7 entries give 15, and its place is the attack cycle's.
  for (const NeededTemplate& entry : ATTACK_CYCLE_NEEDS) add(entry);
  for (const NeededTemplate& entry : WALL_UPGRADE_NEEDS) add(entry);
  return all;
}

std::optional<NeededTemplate> needed_template_named(std::string_view name) {
  // The list is built anew for each call and dies with the loop, so the entry is returned as a
  // copy.
  for (const NeededTemplate& entry : needed_button_templates())
    if (name == entry.name) return entry;
  return std::nullopt;
}

const char* screen_label(GameScreen screen) {
  switch (screen) {
    case GameScreen::home:
      return "köyün ana ekranı";
    case GameScreen::match_menu:
      return "Saldır menüsü (Eşleşme Bul)";
    case GameScreen::army:
      return "ordu ekranı";
    case GameScreen::opponent_preview:
      return "rakip önizlemesi";
    case GameScreen::battle:
      return "savaş ekranı";
    case GameScreen::end_confirm:
      return "savaşı bitirme onayı";
    case GameScreen::result:
      return "savaş sonucu ekranı";
    case GameScreen::return_home:
      return "Eve Dön ekranı";
    case GameScreen::wall_row:
      return "Duvar satırı seçildikten sonraki ekran";
    case GameScreen::wall_dialog:
      return "duvar diyaloğu";
    case GameScreen::wall_confirm:
      return "duvar ödemesinin onayı";
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can warn
  // when a new screen has no label.
  return "bilinmeyen ekran";
}

}  // namespace ravelin
