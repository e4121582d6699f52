/*
 * Builds the byte streams that the capture decoders read, from a picture whose pixels are known.
 * sample_rgb makes the picture, raw_capture puts raw_header in front of its pixels packed in the
 * chosen format, and png_capture encodes the same picture as PNG, so a decoded result can be
 * compared with the source.
 */
#include "tests/adb_host_client/screencap_frames.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace ravelin::testing {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first, whatever the host's byte order: 300 is 0x12c and becomes 2c 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

cv::Mat sample_rgb(int width, int height) {
  cv::Mat rgb(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The three channels follow different formulas, so swapped channels or axes show up; the
      // first pixel is 7, 3, 250. Larger values wrap at 256: x = 7 gives 287, stored as 31.
      rgb.at<cv::Vec3b>(y, x) =
          cv::Vec3b(static_cast<std::uint8_t>(40 * x + 7), static_cast<std::uint8_t>(60 * y + 3),
                    static_cast<std::uint8_t>(250 - 11 * (x + y)));
    }
  }
  return rgb;
}

std::vector<std::uint8_t> raw_header(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t format) {
  std::vector<std::uint8_t> out;
  put32(out, width);
  put32(out, height);
  put32(out, format);
  return out;
}

std::vector<std::uint8_t> raw_capture(const cv::Mat& rgb, std::uint32_t format,
                                      bool with_colour_space) {
  auto out = raw_header(static_cast<std::uint32_t>(rgb.cols), static_cast<std::uint32_t>(rgb.rows),
                        format);
  // This extra word makes the header 16 bytes long instead of 12.
  if (with_colour_space) put32(out, 1);
  for (int y = 0; y < rgb.rows; ++y) {
    for (int x = 0; x < rgb.cols; ++x) {
      auto p = rgb.at<cv::Vec3b>(y, x);
      // The picture is RGB, not OpenCV's usual BGR, so index 0 is red.
      std::uint8_t r = p[0], g = p[1], b = p[2];
      // A format outside 1 to 5 matches no case, which leaves a header without pixels.
      switch (format) {
        case 1:  // RGBA
          out.insert(out.end(), {r, g, b, 0xff});
          break;
        case 2:  // RGBX: the fourth byte carries nothing
          out.insert(out.end(), {r, g, b, 0x5a});
          break;
        case 3:
          out.insert(out.end(), {r, g, b});
          break;
        case 4: {
          // Red keeps 5 bits, green 6 and blue 5. Pure red becomes 31 << 11, or 0xf800, and goes
          // out low byte first as 00 f8.
          unsigned v = static_cast<unsigned>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
          out.push_back(static_cast<std::uint8_t>(v & 0xff));
          out.push_back(static_cast<std::uint8_t>(v >> 8));
          break;
        }
        case 5:
          out.insert(out.end(), {b, g, r, 0xff});
          break;
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> png_capture(const cv::Mat& rgb) {
  cv::Mat bgr;
  // imencode takes its input as BGR, so without this swap red and blue would change places in the
  // file.
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  std::vector<std::uint8_t> out;
  cv::imencode(".png", bgr, out);
  return out;
}

}  // namespace ravelin::testing
