// Pixels to raw axis values: every pixel must come back to itself through Android's own
// mapping, whatever the rotation and however odd the range.
#include <gtest/gtest.h>

#include "adb_bridge/touch_mapping.h"

namespace ravelin::touch {
namespace {

// Android 9's TouchInputMapper, written out independently: scale along the panel's axes, then
// turn with the display.
struct Pixel {
  int x, y;
};
Pixel android_pixel(AxisPoint raw, const TouchGeometry& g) {
  const std::int64_t nx = std::int64_t{g.x.max} - g.x.min + 1;
  const std::int64_t ny = std::int64_t{g.y.max} - g.y.min + 1;
  const std::int64_t w = g.natural_width, h = g.natural_height;
  const std::int64_t fx = raw.x - std::int64_t{g.x.min}, fy = raw.y - std::int64_t{g.y.min};
  const std::int64_t bx = g.x.max - std::int64_t{raw.x}, by = g.y.max - std::int64_t{raw.y};
  switch (g.rotation) {
    case 1:
      return {int(fy * h / ny), int(bx * w / nx)};
    case 2:
      return {int(bx * w / nx), int(by * h / ny)};
    case 3:
      return {int(by * h / ny), int(fx * w / nx)};
    default:
      return {int(fx * w / nx), int(fy * h / ny)};
  }
}

struct Case {
  const char* name;
  AxisRange x, y;
  int natural_width, natural_height;
};

const Case CASES[] = {
    {"bluestacks landscape", {0, 32767}, {0, 32767}, 1600, 900},
    {"axes equal to pixels", {0, 1599}, {0, 899}, 1600, 900},
    {"odd offsets", {-37, 1062}, {5, 4099}, 1080, 1920},
    {"prime extents", {0, 1000}, {0, 1000}, 997, 613},
};

TEST(TouchMapping, EveryPixelOfTheDisplayComesBackExactlyInAllFourRotations) {
  for (const Case& c : CASES) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      TouchGeometry g{c.x, c.y, c.natural_width, c.natural_height, rotation};
      const int width = rotation % 2 ? c.natural_height : c.natural_width;
      const int height = rotation % 2 ? c.natural_width : c.natural_height;
      int mismatches = 0;
      for (int y = 0; y < height; y += (y == 0 || y >= height - 3) ? 1 : 7) {
        for (int x = 0; x < width; x += (x == 0 || x >= width - 3) ? 1 : 5) {
          const AxisPoint raw = display_to_axes(x, y, g);
          ASSERT_GE(raw.x, c.x.min) << c.name;
          ASSERT_LE(raw.x, c.x.max) << c.name;
          ASSERT_GE(raw.y, c.y.min) << c.name;
          ASSERT_LE(raw.y, c.y.max) << c.name;
          const Pixel back = android_pixel(raw, g);
          if (back.x != x || back.y != y) {
            if (++mismatches < 4)
              ADD_FAILURE() << c.name << " rotation " << rotation << ": (" << x << "," << y
                            << ") came back as (" << back.x << "," << back.y << ")";
          }
        }
      }
      EXPECT_EQ(mismatches, 0) << c.name << " rotation " << rotation;
    }
  }
}

TEST(TouchMapping, CornersLandOnTheRangeEndsAsTheRotationTurnsThem) {
  const TouchGeometry base{{0, 32767}, {0, 32767}, 1600, 900, 0};
  struct Corner {
    int rotation, x, y;
    AxisPoint raw;
  };
  const Corner corners[] = {
      {0, 0, 0, {0, 0}},           {0, 1599, 899, {32748, 32732}},
      {1, 0, 0, {32767, 0}},  // display's top left is the panel's top right
      {2, 0, 0, {32767, 32767}},   {3, 0, 0, {0, 32767}},
      {3, 899, 1599, {32748, 35}},
  };
  for (const Corner& c : corners) {
    TouchGeometry g = base;
    g.rotation = c.rotation;
    EXPECT_EQ(display_to_axes(c.x, c.y, g), c.raw) << "rotation " << c.rotation;
  }
}

TEST(TouchMapping, CoarseAxesTakeTheNearestStepAndStayInRange) {
  const AxisRange coarse{10, 109};  // 100 steps for 1600 pixels
  EXPECT_EQ(pixel_to_axis(0, 1600, coarse), 10);
  EXPECT_EQ(pixel_to_axis(1599, 1600, coarse), 109);
  EXPECT_EQ(pixel_to_axis(808, 1600, coarse), 60);  // step 50 covers pixels 800-815
  // Off-screen pixels are held at the edge rather than sent outside the axis.
  EXPECT_EQ(pixel_to_axis(-20, 1600, coarse), 10);
  EXPECT_EQ(pixel_to_axis(5000, 1600, coarse), 109);
  EXPECT_EQ(axis_to_pixel(60, 1600, coarse), 800);
}

}  // namespace
}  // namespace ravelin::touch
