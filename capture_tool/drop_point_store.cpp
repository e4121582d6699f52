/*
 * Turns typed text into drop points and stores them under one key of the settings file. Parsing is
 * all or nothing: one bad pair throws, so no partial list reaches the caller. Saving reads the
 * whole settings object, replaces the list in it and writes the object back.
 */
#include "capture_tool/drop_point_store.h"

#include <charconv>

#include <fmt/format.h>

#include "gui_adb/settings/settings_file.h"
#include "gui_adb/settings/stored_settings.h"

namespace ravelin::capture {
namespace {

bool whole_number(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses "12a", and the error check refuses numbers too large for an int. The
  // sign needs its own test because from_chars accepts a leading minus.
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

std::vector<settings::DropPoint> parse_point_list(std::string_view text) {
  std::vector<settings::DropPoint> points;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t') {
      ++at;
      continue;
    }
    std::size_t end = text.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(at, end - at);
    const std::size_t comma = pair.find(',');
    settings::DropPoint point;
    // Only the first comma splits, so "1,2,3" fails on "2,3". "1, 2" fails too, because the blank
    // ends the pair after "1,".
    if (comma == std::string_view::npos || !whole_number(pair.substr(0, comma), point.x) ||
        !whole_number(pair.substr(comma + 1), point.y))
      throw PointListError(fmt::format(
          "'{}' bir nokta değil: her nokta \"x,y\" biçiminde, 0 ya da daha büyük tam sayılar",
          pair));
    points.push_back(point);
    at = end;
  }
  if (points.empty()) throw PointListError("hiç nokta yok: en az bir \"x,y\" ver");
  return points;
}

void save_drop_points(const std::filesystem::path& config_path,
                      const std::vector<settings::DropPoint>& points) {
  settings::Json object =
      settings::read_settings_object(config_path).value_or(settings::Json::object());
  settings::Json list = settings::Json::array();
  for (const settings::DropPoint& p : points) list.push_back({p.x, p.y});
  // The assignment replaces the earlier list; new points are not appended to it.
  object[std::string(settings::KEY_DEPLOY_POINTS)] = std::move(list);
  settings::write_settings_file(config_path, object);
}

}  // namespace ravelin::capture
