/*
 * Builds the list of templates a run needs, measures each against a frame, and words the result
 * for the user. needed_items joins the button table with the unit cards, report_items finds and
 * scores each file, and check_text turns the reports into lines and one overall verdict. The steps
 * pass plain values along, so a report can be worded without a device. Whether an absent match is
 * a failure is decided only in check_text, since that depends on what else was found on the same
 * frame.
 */
#include "capture_tool/needed_list.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/template_catalogue.h"
#include "bot_engine_adb/template_search/template_search.h"
#include "capture_tool/template_store.h"
#include "gui_adb/settings/run_settings.h"
#include "gui_adb/settings/settings_file.h"

namespace ravelin::capture {
namespace {

// Cards are shown with their folder, as in "askerler/x", and buttons by name alone.
std::string shown_name(const NeededItem& item) {
  return item.subfolder.empty() ? item.name : item.subfolder + "/" + item.name;
}

std::string command_for(const NeededItem& item) {
  return item.subfolder.empty()
             ? fmt::format("adb_capture_tool template {}", item.name)
             : fmt::format("adb_capture_tool template {} {}", item.name, item.subfolder);
}

}  // namespace

std::vector<NeededItem> needed_items(const std::filesystem::path& program_folder) {
  std::vector<NeededItem> items;
  // A button without a second label has a null pointer here, which must become an empty string
  // because std::string cannot be built from null.
  for (const NeededTemplate& button : needed_button_templates())
    items.push_back({button.name, "", button.threshold, button.screen,
                     button.shown_instead ? button.shown_instead : ""});

  // The folder contents come first: they are handed to the settings reader and also serve as the
  // fallback. The selection replaces them only after the read has succeeded, so an exception
  // leaves the full lists in place.
  settings::UnitListings listings{list_available_troops(program_folder),
                                  list_available_heroes(program_folder),
                                  list_available_spells(program_folder)};
  try {
    const settings::FileRunSettings read =
        settings::run_settings_from_file(settings::config_path_in(program_folder), listings);
    listings = {read.settings.selected_troops, read.settings.selected_heroes,
                read.settings.selected_spells};
  } catch (...) {
    // A file Start would refuse: the cards in the folders are all a run could use anyway.
  }
  // Cards share one threshold and belong to the battle screen, so finding a single card on a frame
  // makes battle a current screen in check_text.
  auto add_cards = [&](const std::vector<std::string>& names, const char* subfolder) {
    for (const std::string& name : names)
      items.push_back({name, subfolder, CARD_THRESHOLD, GameScreen::battle, ""});
  };
  add_cards(listings.troops, "askerler");
  add_cards(listings.heroes, "kahramanlar");
  add_cards(listings.spells, "buyuler");
  return items;
}

std::vector<ItemReport> report_items(const std::filesystem::path& program_folder,
                                     const std::vector<NeededItem>& items, const cv::Mat& frame) {
  const TemplateFolders folders(program_folder);
  std::vector<ItemReport> reports;
  for (const NeededItem& item : items) {
    ItemReport report;
    report.item = item;
    // The engine looks a name up in all four folders; a card is cut into its own.
    const auto found = find_template_file(folders, item.name);
    report.path = found ? *found : template_file(program_folder, item.subfolder, item.name);
    // Without a file the report keeps its default state, missing, and its path is where a new cut
    // would go.
    if (found) {
      const cv::Mat templ = read_template(*found);
      report.cut_at = recorded_screen_size(*found);
      report.template_size = templ.size();
      if (templ.empty()) {
        // A template larger than the frame in either direction cannot be matched, so it is
        // reported as not on screen with score 0 and best_match is not called.
        report.state = ItemState::unreadable;
      } else if (frame.empty() || templ.cols > frame.cols || templ.rows > frame.rows) {
        report.state = ItemState::not_on_screen;
      } else {
        const TemplateMatch match = best_match(frame, templ);
        report.score = match.score;
        // The match gives the top-left corner, so half the template is added: corner 200 and width
        // 41 give 220, as integer division drops the half.
        report.centre = {match.top_left.x + templ.cols / 2, match.top_left.y + templ.rows / 2};
        report.state = match.score >= item.threshold ? ItemState::found : ItemState::not_on_screen;
      }
    }
    reports.push_back(report);
  }
  return reports;
}

CheckText check_text(const std::vector<ItemReport>& reports, cv::Size frame_size) {
  // The first pass gathers what was found before any line is written. A report early in the list
  // may be judged by a match that comes later, so the two loops cannot be merged.
  std::set<GameScreen> current;
  std::set<std::string> found;
  for (const ItemReport& r : reports) {
    if (r.state != ItemState::found) continue;
    current.insert(r.item.screen);
    found.insert(r.item.name);
  }

  CheckText text;
  for (const ItemReport& r : reports) {
    const std::string name = shown_name(r.item);
    const std::string path = settings::path_text(r.path);
    switch (r.state) {
      case ItemState::missing:
        text.ok = false;
        text.lines.push_back(fmt::format("❌ {}: eksik ({}) — {} açıkken {} ile kes.", name, path,
                                         screen_label(r.item.screen), command_for(r.item)));
        break;
      case ItemState::unreadable:
        text.ok = false;
        text.lines.push_back(fmt::format("❌ {}: okunamıyor ({}) — {} ile yeniden kes.", name, path,
                                         command_for(r.item)));
        break;
      case ItemState::found:
        text.lines.push_back(
            fmt::format("✅ {}: bu ekranda bulundu (skor {:.2f}, eşik {:.2f}, "
                        "nokta {},{})",
                        name, r.score, r.item.threshold, r.centre.x, r.centre.y));
        break;
      case ItemState::not_on_screen:
        // With no frame there is nothing to compare, so the file being there and readable is
        // enough and the verdict stays as it was.
        if (frame_size.empty()) {
          text.lines.push_back(fmt::format("✅ {}: var ({}x{}), ekranla karşılaştırılamadı", name,
                                           r.template_size.width, r.template_size.height));
        } else if (found.count(r.item.shown_instead) != 0) {
          // This case has to be tested before the current-screen case: the other label's match
          // marks its own screen as current, and a button showing that label would then count as a
          // failure.
          text.lines.push_back(fmt::format(
              "➖ {}: var, bu ekranda yerine {} görünüyor (en iyi skor {:.2f}, eşik {:.2f}; "
              "aynı düğme, öbür yazısıyla aranır)",
              name, r.item.shown_instead, r.score, r.item.threshold));
        } else if (current.count(r.item.screen) != 0) {
          // The screen is known to be open because another of its templates matched, so a score
          // below the threshold speaks against this file.
          text.ok = false;
          text.lines.push_back(fmt::format(
              "❌ {}: {} açık ama bulunamadı (en iyi skor {:.2f}, eşik {:.2f}) — {} ile "
              "yeniden kes.",
              name, screen_label(r.item.screen), r.score, r.item.threshold, command_for(r.item)));
        } else {
          text.lines.push_back(
              fmt::format("➖ {}: var, bu ekranda yok (en iyi skor {:.2f}, "
                          "eşik {:.2f}; {} açıkken aranır)",
                          name, r.score, r.item.threshold, screen_label(r.item.screen)));
        }
        break;
    }
    // This is an extra line beside the one for the state, so a template that was found can get it
    // too. It leaves the verdict alone.
    if (r.cut_at && !frame_size.empty() && *r.cut_at != frame_size) {
      text.lines.push_back(fmt::format(
          "⚠️ {}: {} ekrandan kesilmiş, cihaz {} gösteriyor — {} ile yeniden kes.", name,
          screen_size_text(*r.cut_at), screen_size_text(frame_size), command_for(r.item)));
    }
  }
  return text;
}

}  // namespace ravelin::capture
