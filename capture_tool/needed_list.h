#pragma once
// Every template the engine needs from this program folder (the button templates of the table
// and the cards of the units selected in the settings file) and how each fares on a frame.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/required_templates.h"

namespace ravelin::capture {

struct NeededItem {
  std::string name;
  std::string subfolder;  // empty for a button template
  double threshold = 0;
  GameScreen screen = GameScreen::home;
  std::string shown_instead;  // the button's other label, when it has one
};

// The buttons in the table's order, then the selected troops, heroes and spells. When the
// settings file cannot be used, every card in the folders.
std::vector<NeededItem> needed_items(const std::filesystem::path& program_folder);

enum class ItemState { missing, unreadable, not_on_screen, found };

struct ItemReport {
  NeededItem item;
  ItemState state = ItemState::missing;
  std::filesystem::path path;  // the file found, or the one to create
  double score = 0;
  cv::Point centre;
  cv::Size template_size;
  std::optional<cv::Size> cut_at;  // the screen size the file records
};

// `frame` may be empty (no device): present files are then reported without a score.
std::vector<ItemReport> report_items(const std::filesystem::path& program_folder,
                                     const std::vector<NeededItem>& items, const cv::Mat& frame);

struct CheckText {
  std::vector<std::string> lines;
  bool ok = true;  // false when a template is missing or not found where this screen shows it
};

// The list as text. A screen counts as the current one when one of its templates is found on
// the frame; a template of that screen that is not found then fails, unless the other label
// of its button is found in its place.
CheckText check_text(const std::vector<ItemReport>& reports, cv::Size frame_size);

}  // namespace ravelin::capture
