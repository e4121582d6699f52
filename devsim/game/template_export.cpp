/*
 * Renders a set of made-up game states and cuts the buttons and unit cards out of them as PNG
 * files. screen_samples() supplies named states, template_cuts() says which rectangle to take from
 * which sample, and export_templates() joins the two by that name. Both use the same layout, so
 * each cut matches what was drawn.
 */
#include "devsim/game/template_export.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

#include "devsim/game/battle.h"
#include "devsim/game/opponents.h"
#include "devsim/game/upgrade_list.h"

namespace devsim::game {

namespace {

// Fills the state from a default GameOptions, so samples show the default stocks, prices and wall
// count. Fields not set here keep the defaults of GameState.
GameState base_state(Screen screen) {
  GameOptions o;
  GameState s;
  s.screen = screen;
  // The launcher is the one screen shown without the game running.
  s.running = screen != Screen::launcher;
  s.pid = 4242;
  s.resources = o.resources;
  s.capacity = o.capacity;
  s.battle_time = o.battle_time;
  s.wall_price_gold = o.wall_price_gold;
  s.wall_price_elixir = o.wall_price_elixir;
  s.walls_at_level = o.walls_at_level;
  s.wall_row = 2;
  return s;
}

GameState battle_state(Screen screen, int troops_kept) {
  GameState s = base_state(screen);
  // Constant arguments, so each battle sample is built from the same opponent.
  s.battle = start_battle(make_opponent(7, 1));
  // With zero the battle stays as start_battle() made it, which serves as the preview sample.
  if (troops_kept > 0) {
    s.battle->started = true;
    s.battle->troops_kept = troops_kept;
    // The troops kept are taken from the first card. Asking for more than the card holds leaves 0
    // rather than a negative count.
    s.battle->cards[0].left = std::max(0, s.battle->cards[0].left - troops_kept);
  }
  return s;
}

}  // namespace

// The names are the keys that template_cuts() refers to, so renaming a sample means changing its
// cuts as well.
std::vector<ScreenSample> screen_samples(const Layout& layout) {
  std::vector<ScreenSample> out;
  out.push_back({"launcher", base_state(Screen::launcher)});
  GameState loading = base_state(Screen::loading);
  loading.loading_until = 3;
  out.push_back({"loading", loading});
  out.push_back({"home", base_state(Screen::home)});
  out.push_back({"match_menu", base_state(Screen::match_menu)});
  out.push_back({"army", base_state(Screen::army)});
  out.push_back({"searching", base_state(Screen::searching)});
  out.push_back({"battle_preview", battle_state(Screen::battle, 0)});
  out.push_back({"battle_fighting", battle_state(Screen::battle, 5)});
  out.push_back({"battle_star", battle_state(Screen::battle, 45)});
  GameState selected = battle_state(Screen::battle, 5);
  selected.battle->selected = 1;
  // Sets up several card states in a single frame: card 1 selected, card 3 used up, card 5
  // deployed. This relies on the battle having at least six cards.
  selected.battle->cards[3].left = 0;
  selected.battle->cards[5].deployed = true;
  selected.battle->cards[5].left = 0;
  selected.battle->warning = RED_AREA_WARNING;
  selected.battle->warning_until = 1;
  out.push_back({"battle_warning", selected});
  out.push_back({"end_confirm", battle_state(Screen::end_confirm, 5)});
  GameState result = base_state(Screen::result);
  result.result = {"end_battle", 2, 80, {400'000, 350'000, 2'000}};
  out.push_back({"result", result});
  out.push_back({"summary", result});
  // Changes only the copy already in the list, so the summary shares its figures with the result
  // sample, which keeps its own screen.
  out.back().state.screen = Screen::summary;
  out.push_back({"upgrade_list", base_state(Screen::upgrade_list)});
  GameState scrolled = base_state(Screen::upgrade_list);
  // The wall row is chosen for the layout and three swipes, while the scroll beside it is a fixed
  // 600 pixels.
  scrolled.wall_row = wall_row_for_swipes(layout, 3);
  scrolled.list_scroll = 600;
  out.push_back({"upgrade_list_scrolled", scrolled});
  out.push_back({"wall_selected", base_state(Screen::wall_selected)});
  out.push_back({"wall_dialog", base_state(Screen::wall_dialog)});
  GameState poor = base_state(Screen::wall_dialog);
  poor.walls.selected = 40;
  poor.walls.warning = "Bu yükseltme kaynak kapasitesini aşıyor!";
  poor.walls.warning_until = 1;
  out.push_back({"wall_dialog_unaffordable", poor});
  GameState confirm = base_state(Screen::wall_confirm);
  // wall_confirm() shows elixir for anything but this value, so it is set for the gold wording.
  confirm.walls.pay_with = "gold";
  out.push_back({"wall_confirm", confirm});
  GameState popup = base_state(Screen::home);
  popup.popup = "Klan Savaşları başlıyor!";
  out.push_back({"popup", popup});
  return out;
}

// One rectangle can serve two templates: end_button is cut from battle_star and from
// battle_fighting under different names, so the sample chosen matters as much as the rectangle.
std::vector<TemplateCut> template_cuts(const Layout& L) {
  std::vector<TemplateCut> cuts = {
      {"", "saldir_ana", "home", L.saldir_ana},
      {"", "guclendir", "home", L.guclendir},
      {"", "eslesme_bul", "match_menu", L.eslesme_bul},
      {"", "saldir_rakip", "army", L.saldir_rakip},
      {"", "ileri", "battle_preview", L.ileri},
      {"", "savasi_bitir", "battle_star", L.end_button},
      {"", "teslim_ol", "battle_fighting", L.end_button},
      {"", "tamam_onay", "end_confirm", L.tamam_onay},
      {"", "tamam", "result", L.tamam},
      {"", "eve_don", "summary", L.eve_don},
      {"", "daha_fazlasini_yukselt", "wall_selected", L.daha_fazlasini_yukselt},
      {"", "duvar_ekle", "wall_dialog", L.duvar_ekle},
      {"", "duvar_cikar", "wall_dialog", L.duvar_cikar},
      {"", "yukselt_iksir", "wall_dialog", L.yukselt_iksir},
      {"", "tamam_duvar", "wall_confirm", L.tamam_duvar},
  };
  const auto& units = unit_catalog();
  // The position in the catalogue is also the card number, so the cards must be drawn in catalogue
  // order or an image gets another unit's name.
  for (std::size_t i = 0; i < units.size(); ++i) {
    cuts.push_back(
        {kind_folder(units[i].kind), units[i].name, "battle_preview", L.card(static_cast<int>(i))});
  }
  return cuts;
}

// Renders all samples before cutting anything, as several cuts come from the same frame. Existing
// files with the same names are overwritten.
void export_templates(const std::string& dir, int width, int height) {
  Renderer renderer{Layout(width, height)};
  std::map<std::string, cv::Mat> frames;
  for (const ScreenSample& s : screen_samples(renderer.layout())) {
    frames[s.name] = renderer.render(s.state, s.now);
  }
  namespace fs = std::filesystem;
  fs::path root = fs::path(dir) / "images_adb";
  // The empty entry stands for the root folder itself. The others must cover what kind_folder()
  // returns, because the writing step creates no folders.
  for (const char* sub : {"", "askerler", "kahramanlar", "buyuler"}) {
    fs::create_directories(root / sub);
  }
  for (const TemplateCut& cut : template_cuts(renderer.layout())) {
    fs::path file = root / cut.folder / (cut.name + ".png");
    // A cut naming an unknown sample makes at() throw, and a rectangle reaching outside the frame
    // makes OpenCV throw. A failed write stops the export here, and images written before it stay
    // on disk.
    if (!cv::imwrite(file.string(), frames.at(cut.screen)(cut.rect))) {
      throw std::runtime_error("cannot write " + file.string());
    }
  }
}

}  // namespace devsim::game
