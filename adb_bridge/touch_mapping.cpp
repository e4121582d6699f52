#include "adb_bridge/touch_mapping.h"

#include <algorithm>

namespace ravelin::touch {
namespace {

std::int64_t steps(AxisRange range) { return static_cast<std::int64_t>(range.max) - range.min + 1; }

std::int32_t reversed(std::int32_t value, AxisRange range) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(range.max) -
                                   (static_cast<std::int64_t>(value) - range.min));
}

}  // namespace

std::int32_t pixel_to_axis(int pixel, int extent, AxisRange range) {
  const std::int64_t n = steps(range);
  if (extent <= 0) return range.min;
  const std::int64_t p = std::clamp<std::int64_t>(pixel, 0, extent - 1);
  // Android: pixel = offset * extent / n. The smallest offset reaching `p` lands inside p's
  // pixel whenever an axis step is no wider than a pixel; otherwise take the step under p's centre.
  std::int64_t offset =
      n >= extent ? (p * n + extent - 1) / extent : ((2 * p + 1) * n) / (2 * extent);
  offset = std::clamp<std::int64_t>(offset, 0, n - 1);
  return static_cast<std::int32_t>(range.min + offset);
}

int axis_to_pixel(std::int32_t value, int extent, AxisRange range) {
  const std::int64_t n = steps(range);
  const std::int64_t offset = static_cast<std::int64_t>(value) - range.min;
  return static_cast<int>((offset * extent) / n - (offset < 0 && (offset * extent) % n != 0));
}

AxisPoint display_to_axes(int x, int y, const TouchGeometry& g) {
  const int w = g.natural_width;
  const int h = g.natural_height;
  switch (g.rotation & 3) {
    case 1:  // display x runs along raw y, display y against raw x
      return {reversed(pixel_to_axis(y, w, g.x), g.x), pixel_to_axis(x, h, g.y)};
    case 2:
      return {reversed(pixel_to_axis(x, w, g.x), g.x), reversed(pixel_to_axis(y, h, g.y), g.y)};
    case 3:
      return {pixel_to_axis(y, w, g.x), reversed(pixel_to_axis(x, h, g.y), g.y)};
    default:
      return {pixel_to_axis(x, w, g.x), pixel_to_axis(y, h, g.y)};
  }
}

}  // namespace ravelin::touch
