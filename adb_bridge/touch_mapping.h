#pragma once
// Display pixels to touch axis values, the inverse of Android's touch mapping: the raw axes lie
// along the panel's natural orientation, and the display may be turned by quarter turns.
#include <cstdint>

#include "adb_bridge/touch_device.h"

namespace ravelin::touch {

struct AxisPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const AxisPoint&, const AxisPoint&) = default;
};

struct TouchGeometry {
  AxisRange x;
  AxisRange y;
  int natural_width = 0;  // the display in its natural orientation, as `wm size` reports it
  int natural_height = 0;
  int rotation = 0;  // quarter turns, 0 to 3
};

// The axis value whose pixel, as Android maps it back, is `pixel` (clamped to the extent).
// When the axis has fewer steps than the extent has pixels, the nearest one.
std::int32_t pixel_to_axis(int pixel, int extent, AxisRange range);
// Android's own direction: the pixel a raw value lands on (floor of the scaled offset).
int axis_to_pixel(std::int32_t value, int extent, AxisRange range);

// (x, y) in the current display's pixels.
AxisPoint display_to_axes(int x, int y, const TouchGeometry& geometry);

}  // namespace ravelin::touch
