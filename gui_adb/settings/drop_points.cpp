/*
 * Filters the list entry by entry: one bad number rejects its pair, and a bad pair is counted
 * without rejecting the rest.
 */
#include "gui_adb/settings/drop_points.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "gui_adb/settings/stored_settings.h"

namespace ravelin::settings {
namespace {

std::optional<int> coordinate(const Json& value) {
  if (!value.is_number() || raw_number_text(value)) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  const double truncated = std::trunc(number);
  // Tested before the cast, since converting a double outside the range of int is undefined.
  // 2147483647.9 truncates to the largest int and is kept, 2147483648 is refused, and -12.7
  // becomes -12.
  if (truncated < std::numeric_limits<int>::min() || truncated > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(truncated);
}

std::optional<DropPoint> drop_point(const Json& entry) {
  // Extra numbers are not ignored: [10, 20, 5] is refused whole.
  if (!entry.is_array() || entry.size() != 2) return std::nullopt;
  const auto x = coordinate(entry[0]);
  const auto y = coordinate(entry[1]);
  if (!x || !y) return std::nullopt;
  return DropPoint{*x, *y};
}

}  // namespace

DropPointRead drop_points_of(const Json& object) {
  DropPointRead read;
  const auto it = object.find(KEY_DEPLOY_POINTS);
  if (it == object.end()) return read;
  if (!it->is_array()) {
    read.warning = "⚠️ 'deploy_points' bir liste değil, yok sayıldı.";
    return read;
  }
  std::vector<DropPoint> points;
  std::size_t skipped = 0;
  for (const Json& entry : *it) {
    if (const auto point = drop_point(entry)) {
      points.push_back(*point);
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) {
    read.warning = fmt::format(
        "⚠️ 'deploy_points' içinde {} geçersiz giriş atlandı (her giriş [x, y] sayı "
        "çifti "
        "olmalı).",
        skipped);
  }
  // [[1, 2], ["a", 3], [4.9, 5]] gives (1, 2) and (4, 5) with one entry skipped. An empty list
  // leaves points unset without a warning.
  if (!points.empty()) read.points = std::move(points);
  return read;
}

DropPointRead read_drop_points(const std::filesystem::path& config_path) {
  const auto contents = load_settings_file(config_path);
  if (!contents) return {};
  return drop_points_of(contents->object);
}

}  // namespace ravelin::settings
