#include "bot_engine_adb/screen/warning_reading.h"

#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tests/support/scripted_ocr.h"
#include "tests/support/text_render.h"

namespace ravelin {
namespace {

using testing::ScriptedOcr;
using testing::TextPainter;

// A battlefield-green ground with grass texture.
cv::Mat battlefield(std::uint32_t seed) {
  cv::Mat ground = testing::textured_ground({1600, 900}, seed, 0);
  cv::Mat green(ground.size(), CV_8UC3, cv::Scalar(40, 140, 60));
  cv::addWeighted(ground, 0.4, green, 0.6, 0, ground);
  return ground;
}

void draw_warning(cv::Mat& frame, const std::string& text, cv::Scalar colour) {
  TextPainter painter;
  const cv::Rect band = ratio_rect(FARKLI_BIRIM_REGION, frame.size());
  painter.draw_in_box(frame, text, {band.x, band.y, band.width, band.height}, 40, colour,
                      {10, 10, 40}, 2, 60);
}

TEST(RedWarning, RenderedWarningsAreSeen) {
  TesseractOcr ocr;
  const char* warnings[] = {"Farklı bir birim seç!", "Kırmızı alana asker bırakamazsın!",
                            "FARKLI BİRİM SEÇ"};
  std::uint32_t seed = 3;
  for (const char* text : warnings) {
    cv::Mat frame = battlefield(seed++);
    draw_warning(frame, text, cv::Scalar(30, 30, 230));
    EXPECT_TRUE(warning_shown(frame, FARKLI_BIRIM_REGION, ocr)) << text;
  }
}

TEST(RedWarning, NoRedTextNoWarning) {
  TesseractOcr ocr;
  cv::Mat plain = battlefield(11);
  EXPECT_FALSE(warning_shown(plain, FARKLI_BIRIM_REGION, ocr));

  // The same words in white are not the game's warning.
  cv::Mat white_text = battlefield(12);
  draw_warning(white_text, "Farklı bir birim seç!", cv::Scalar(250, 250, 250));
  EXPECT_FALSE(warning_shown(white_text, FARKLI_BIRIM_REGION, ocr));

  // Red pixels that are no text.
  cv::Mat red_blobs = battlefield(13);
  const cv::Rect band = ratio_rect(FARKLI_BIRIM_REGION, red_blobs.size());
  cv::circle(red_blobs, {band.x + 200, band.y + 50}, 30, cv::Scalar(20, 20, 220), cv::FILLED);
  cv::rectangle(red_blobs, cv::Rect(band.x + 500, band.y + 20, 90, 60), cv::Scalar(30, 10, 200),
                cv::FILLED);
  EXPECT_FALSE(warning_shown(red_blobs, FARKLI_BIRIM_REGION, ocr));
}

TEST(RedWarning, AnyFragmentInTheUpperCasedTextCounts) {
  struct Case {
    std::string ocr_text;
    bool warning;
  };
  const Case cases[] = {
      {"BIRIM", true},        {"birim", true},       {"FARKLI", true},     {"kırmızı", true},
      {"BIRAKAMAZSIN", true}, {"asker alana", true}, {"farklı bir", true}, {"", false},
      {"SALDIR", false},      {"BIRI M", false}};
  const cv::Mat frame(900, 1600, CV_8UC3, cv::Scalar::all(0));
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    ocr.push(c.ocr_text);
    EXPECT_EQ(warning_shown(frame, FARKLI_BIRIM_REGION, ocr), c.warning) << c.ocr_text;
    // The band (960 x 108) scaled 3x with a 15-pixel border.
    ASSERT_EQ(ocr.image_sizes().size(), 1U);
    EXPECT_EQ(ocr.image_sizes()[0], cv::Size(960 * 3 + 30, 108 * 3 + 30));
  }
}

TEST(RedWarning, OnlyBothRedHueBandsAreKept) {
  cv::Mat crop(1, 6, CV_8UC3);
  // Hue 0, 10, 170 and 179 with full saturation and value are red; hue 11 and 169 are not;
  // so is nothing below saturation or value 120.
  const int hues[] = {0, 10, 170, 179, 11, 169};
  for (int i = 0; i < 6; ++i) {
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(hues[i], 255, 255));
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    crop.at<cv::Vec3b>(0, i) = bgr.at<cv::Vec3b>(0, 0);
  }
  const cv::Mat prepared = prepare_warning_image(crop);
  ASSERT_EQ(prepared.size(), cv::Size(6 * 3 + 30, 3 + 30));
  // The centre row of each scaled pixel, inside the border: red is black, the rest white.
  const int expected[] = {0, 0, 0, 0, 255, 255};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(prepared.at<uchar>(16, 15 + i * 3 + 1), expected[i]) << "hue " << hues[i];
  }
}

}  // namespace
}  // namespace ravelin
